// Save slot files: writing the whole game into a slot, checking and reading
// it back, and the slot's thumbnail.
//
// A slot file is a header (magic "RURUZ", the screen to return to, the
// nine int32 fields of the local time of saving, the ScenarioType variable
// and the scene title) followed by the blocks the layers write on the save
// broadcast (5), in broadcast order: the sound layer, then the story screen
// (interpreter state, stages with their chips, speaker, text, choices).
//
// Files are replaced whole (temporary file, then rename). A load checks the
// whole file before anything changes: a damaged or foreign file is refused
// and the game stays as it was.
//
// Frame thread only, except the pure parsers (any thread).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora {

namespace platform {
class FieldSink;
}

class CAdvScreen;

inline constexpr char kSaveMagic[5] = {'R', 'U', 'R', 'U', 'Z'};
inline constexpr int kSaveSlotCount = 90;
inline constexpr int kQuickSaveSlot = 999;
inline constexpr int kThumbnailWidth = 125;
inline constexpr int kThumbnailHeight = 69;
inline constexpr const char* kThumbnailTargetName = "Thumbnail_Create";
inline constexpr size_t kMaxSaveTitleBytes = 255;
// Larger files are no save of this game.
inline constexpr size_t kMaxSaveFileBytes = 16u << 20;

// "セーブに失敗しました。" and "セーブデータが壊れているため、ロードできません。" (Shift-JIS).
inline constexpr const char* kSaveFailedText =
    "\x83\x5A\x81\x5B\x83\x75\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42";
inline constexpr const char* kSaveBrokenText =
    "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xBD\x82\xDF"
    "\x81\x41\x83\x8D\x81\x5B\x83\x68\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81\x42";

// Header field order of the time: seconds, minutes, hours, day of month,
// month 0-11, years since 1900, day of week, day of year, daylight flag.
enum SaveTimeField { kTimeSec, kTimeMin, kTimeHour, kTimeDay, kTimeMonth, kTimeYear, kTimeWday, kTimeYday, kTimeDst };

struct SaveHeader {
  int32_t screenId = 0;
  int32_t time[9] = {};
  int32_t scenarioType = 0;
  std::string title;
  size_t end = 0;  // offset of the first block
};

// Where and why a check refused a file.
struct SaveCheckError {
  size_t offset = 0;
  std::string reason;
};

// Save/SaveNN.sav and Save/SaveNN.bmp under the save root (slot 0 to 89;
// the quick slot 999 gives Save999.*).
std::string SlotPath(int slot);
std::string ThumbnailPath(int slot);
std::string QuickSavePath();

// The bytes of a slot file; nothing when it is missing, unreadable or larger
// than any save.
std::optional<std::vector<uint8_t>> ReadSaveBytes(const char* path);

// Parses the header at the start of `data`.
bool ParseSaveHeader(std::span<const uint8_t> data, SaveHeader& header, SaveCheckError* error = nullptr,
                     platform::FieldSink* sink = nullptr);
// Checks a whole slot file: the header (screen id 11, title length), the
// sound block and the story-screen block against `screen` (nothing is
// applied), the saved label and message index against the running
// scenario, and no bytes after the last block. This is the one reader of
// slot files: a sink hears every field it reads, in file order, which is
// how `velmora-tool save dump` lists a file.
bool CheckSaveData(std::span<const uint8_t> data, CAdvScreen& screen, SaveHeader& header, SaveCheckError* error,
                   platform::FieldSink* sink = nullptr);

// Writes the game into the slot file at `path` (a path on this system),
// replacing an old file only when the new one is whole.
bool WriteSaveFile(const char* path);
// The header fields for display; false when the file is missing or is no
// slot file (magic, cut header).
bool ReadSaveHeader(const char* path, int32_t time[9], std::string& title, int32_t& scenarioType);
// The load itself (run by the interval screen): checks the whole file,
// ends a scene replay, restores every block and cuts the screen history
// back to the saved screen. False, with nothing changed, for a refused file.
bool ReadSaveFile(const char* path);
// Checks the file and starts the switch to the interval screen, which then
// reads it. False when the file is refused or nothing could start.
bool RequestLoad(const char* path);
// Draws the story screen into a 125 x 69 bitmap file at `path`.
bool WriteThumbnail(const char* path);

// The quick slot for the story screen: saving tells the player when the
// write failed; loading tells when the file is refused.
bool SaveGameToSlot(const std::string& path);
bool LoadGameFromSlot(const std::string& path);

// Installs ReadSaveFile as the interval screen's reader and removes
// temporary files a killed save left in the save folder.
void InstallGameSave();

// Keeps the history entries up to the last one of screen `id`; changes
// nothing when there is none.
void CutHistoryBackTo(int id);

}  // namespace velmora
