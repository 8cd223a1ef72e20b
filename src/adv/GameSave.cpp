/*
 * Saves the whole game into a slot file and loads it back, and draws the slot's thumbnail. A save
 * builds the header in memory, then broadcasts the save code so that each layer appends its block
 * to the same memory stream, and writes the result to the path in one step. A load is checked
 * twice. RequestLoad checks the bytes and hands the path to the interval screen. The reader that
 * InstallGameSave registers then calls ReadSaveFile, which checks the file again and broadcasts
 * the load code over a copy of the bytes. LoadOrigin carries the screen to return to from
 * RequestLoad to that reader.
 */
#include "adv/GameSave.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "adv/AdvScreen.h"
#include "adv/AdvScreenManager.h"
#include "adv/IntervalScreenLayer.h"
#include "adv/ScreenTransition.h"
#include "base/AppContext.h"
#include "gfx/RenderTarget.h"
#include "gfx/TextureCache.h"
#include "layer/LayerCodes.h"
#include "layer/LayerIds.h"
#include "layer/LayerManager.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "res/PictureOps.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioHost.h"
#include "sound/SoundLayer.h"

namespace velmora {

namespace {

// Magic 5, screen id 4, nine int32 time fields 36, scenario type 4 and title length 4 make 53
// bytes, so the title length sits at offset 49 and the title starts at 53.
constexpr size_t kHeaderFixedBytes = 5 + 4 + 36 + 4 + 4;

// Returns false in every case, so a caller can write `return Fail(...)`; the offset and reason are
// stored only when `error` is given.
bool Fail(SaveCheckError* error, size_t offset, const char* reason) {
  if (error) {
    error->offset = offset;
    error->reason = reason;
  }
  return false;
}

// Prefers the manager's held story manager and falls back to a search by id; the cast gives null
// when the layer found is of another class.
CAdvScreen_Manager* StoryManager() {
  CLayerManager* manager = AppContext().layerManager;
  if (!manager) return nullptr;
  CFrameLayer* held = manager->GetAdvManager();
  if (!held) held = manager->FindScreen(kIdAdvManager);
  return dynamic_cast<CAdvScreen_Manager*>(held);
}

CAdvScreen* StoryScreen() {
  CAdvScreen_Manager* manager = StoryManager();
  return manager ? manager->Screen() : nullptr;
}

// The screen the load came from, for a file that changed before the
// interval screen read it.
int& LoadOrigin() {
  // -1 means no origin; RequestLoad sets it and the registered reader reads it after a failed
  // load.
  static int origin = -1;
  return origin;
}

// The label and message index at the start of the story-screen block must
// exist in the running scenario.
bool CheckPosition(std::span<const uint8_t> data, size_t pos, SaveCheckError* error) {
  const CScenarioContext* context = CAdvScreen::MainContext();
  // With no running scenario there is nothing to look the position up in, so the check passes.
  if (!context) return true;
  platform::FieldReader in(data.subspan(pos));
  int32_t titleLength, labelLength, index;
  std::string title, label;
  // Reads the leading fields of the story block (title, label, message index); a negative length
  // is refused before it becomes a huge size_t.
  if (!in.Int(titleLength) || titleLength < 0 || !in.Bytes(size_t(titleLength), title) || !in.Int(labelLength) ||
      labelLength < 0 || !in.Bytes(size_t(labelLength), label) || !in.Int(index)) {
    return Fail(error, pos, "story block cut short");
  }
  // An empty label counts as unknown without a lookup.
  const ScenarioLabel* found =
      label.empty() ? nullptr : const_cast<CScenarioContext*>(context)->Image().FindLabel(label);
  if (!found) return Fail(error, pos, "unknown label");
  // The index must lie in [0, MessageStartCount()) of the label found.
  if (index < 0 || index >= found->MessageStartCount()) return Fail(error, pos, "message index outside the label");
  return true;
}

void ShowBox(const char* text) { ShowScenarioMessageBox("mbyes", text); }

}  // namespace

std::string SlotPath(int slot) {
  char name[32];
  // %02d pads to two digits: slot 7 gives Save07.sav, while slot 999 gives Save999.sav; 32 bytes
  // hold either.
  std::snprintf(name, sizeof name, "Save/Save%02d.sav", slot);
  return GetSaveRoot() + name;
}

std::string ThumbnailPath(int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "Save/Save%02d.bmp", slot);
  return GetSaveRoot() + name;
}

std::string QuickSavePath() { return SlotPath(kQuickSaveSlot); }

std::optional<std::vector<uint8_t>> ReadSaveBytes(const char* path) {
  if (!path) return std::nullopt;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The size is checked before reading, so an oversized file is never loaded; a missing file sets
  // `ec` and also gives nothing.
  if (ec || size > kMaxSaveFileBytes) return std::nullopt;
  return platform::ReadWholeFile(path);
}

bool ParseSaveHeader(std::span<const uint8_t> data, SaveHeader& header, SaveCheckError* error,
                     platform::FieldSink* sink) {
  // The reader below starts after the magic, so the sink is told the magic separately.
  if (data.size() < 5 || !std::equal(kSaveMagic, kSaveMagic + 5, data.begin())) return Fail(error, 0, "wrong magic");
  if (sink) sink->Text("magic", std::string_view(kSaveMagic, 5));
  platform::FieldReader in(data.subspan(5), sink);
  int32_t titleLength = 0;
  if (!in.Int(header.screenId, "screen") || !in.Ints(header.time, "time") ||
      !in.Int(header.scenarioType, "scenario_type") || !in.Int(titleLength)) {
    // A header cut short reports the end of the data as its offset.
    return Fail(error, data.size(), "header cut short");
  }
  if (titleLength < 0 || static_cast<size_t>(titleLength) > kMaxSaveTitleBytes) {
    // Offset 49 points at the length field itself; 0 to 255 bytes are accepted.
    return Fail(error, kHeaderFixedBytes - 4, "title length out of range");
  }
  if (!in.Bytes(size_t(titleLength), header.title, "title")) return Fail(error, data.size(), "title cut short");
  // A 10-byte title, for example, gives end = 53 + 10 = 63.
  header.end = kHeaderFixedBytes + size_t(titleLength);
  return true;
}

bool CheckSaveData(std::span<const uint8_t> data, CAdvScreen& screen, SaveHeader& header, SaveCheckError* error,
                   platform::FieldSink* sink) {
  if (!ParseSaveHeader(data, header, error, sink)) return false;
  // Offset 5 is the screen id field.
  if (header.screenId != kIdAdvManager) return Fail(error, 5, "screen id is not the story screen");
  size_t pos = header.end;
  // CheckState moves `pos` past the sound block when it succeeds.
  if (!CSoundLayer::CheckState(data, pos, sink)) return Fail(error, header.end, "sound block damaged");
  // The start of the story block is kept for its error offset and for CheckPosition, which reads
  // that block's leading fields again.
  const size_t story = pos;
  if (!screen.CheckSaveBlock(data, pos, sink)) return Fail(error, story, "story block damaged");
  if (!CheckPosition(data, story, error)) return false;
  // A file whose blocks end before its last byte is refused.
  if (pos != data.size()) return Fail(error, pos, "bytes after the last block");
  return true;
}

bool WriteSaveFile(const char* path) {
  CLayerManager* manager = AppContext().layerManager;
  if (!path || !manager || !manager->GetRootLayer()) return false;
  char* buffer = nullptr;
  size_t size = 0;
  // The file is built in a growing memory buffer; `buffer` and `size` hold their final values only
  // after fclose.
  FILE* file = open_memstream(&buffer, &size);
  if (!file) return false;

  std::vector<uint8_t> header(kSaveMagic, kSaveMagic + 5);
  CFrameLayer* held = manager->GetAdvManager();
  // The screen id is that of the held story manager, or kIdAdvManager when none is held.
  platform::PutField(header, static_cast<uint32_t>(held ? held->GetId() : kIdAdvManager), 4);
  const std::tm local = platform::LocalCalendarTime();
  // The tm fields go out in the order of SaveTimeField.
  for (int field : {local.tm_sec, local.tm_min, local.tm_hour, local.tm_mday, local.tm_mon, local.tm_year,
                    local.tm_wday, local.tm_yday, local.tm_isdst}) {
    platform::PutField(header, static_cast<uint32_t>(field), 4);
  }
  const CScenarioContext* context = CAdvScreen::MainContext();
  platform::PutField(header, static_cast<uint32_t>(context ? context->GetVariable("ScenarioType") : 0), 4);
  // The title is cut to 255 bytes so that ParseSaveHeader accepts it.
  const std::string title = context ? context->SceneTitle().substr(0, kMaxSaveTitleBytes) : std::string();
  platform::PutField(header, static_cast<uint32_t>(title.size()), 4);
  header.insert(header.end(), title.begin(), title.end());

  // Without a sound layer the file still has its (empty) sound block.
  if (!manager->FindScreen(kIdSoundLayer)) platform::PutField(header, 0u, 4);
  bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  // Each layer appends its block to the stream when it handles the save broadcast.
  manager->GetRootLayer()->Broadcast(kBroadcastSave, 0, reinterpret_cast<LayerParam>(file));
  ok = ok && std::ferror(file) == 0;
  // fclose runs even after a failed write, so that the buffer is finished and can be freed.
  ok = std::fclose(file) == 0 && ok;
  // The slot file is replaced only when every step before it succeeded.
  ok = ok && platform::WriteFileAtomic(path, buffer, size);
  std::free(buffer);
  if (!ok) platform::LogWarning("save: could not write %s", path);
  return ok;
}

bool ReadSaveHeader(const char* path, int32_t time[9], std::string& title, int32_t& scenarioType) {
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return false;
  // The fixed 53 bytes plus the longest title (255) make 308, which is all a header can occupy.
  uint8_t head[kHeaderFixedBytes + kMaxSaveTitleBytes];
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  SaveHeader header;
  // The title may run past what was read only when the file is cut short.
  if (!ParseSaveHeader(std::span<const uint8_t>(head, got), header)) return false;
  std::copy(header.time, header.time + 9, time);
  title = header.title;
  scenarioType = header.scenarioType;
  return true;
}

bool ReadSaveFile(const char* path) {
  CLayerManager* manager = AppContext().layerManager;
  CAdvScreen* screen = StoryScreen();
  const auto data = ReadSaveBytes(path);
  if (!manager || !screen || !data) return false;
  SaveHeader header;
  SaveCheckError error;
  // The whole file is checked before any state changes.
  if (!CheckSaveData(*data, *screen, header, &error)) {
    platform::LogWarning("load: %s refused at byte %zu: %s", path, error.offset, error.reason.c_str());
    return false;
  }
  CScenarioContext* context = CAdvScreen::MainContext();
  if (context) {
    // Nested contexts are ended and the saved title set before the layers restore their blocks.
    context->DestroyNested();
    context->SetSceneTitle(header.title);
  }
  // The layers read from the checked copy, so a file changed meanwhile
  // cannot reach them.
  std::vector<uint8_t> bytes = *data;
  // A read-only stream over the checked copy stands in for the file.
  FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!file) return false;
  size_t start = header.end;
  // Without a sound layer no listener consumes the sound block, so `start` is moved past it here.
  if (!manager->FindScreen(kIdSoundLayer)) CSoundLayer::CheckState(bytes, start);
  // Listeners read their blocks from the stream's position, so it starts at the first block they
  // read.
  std::fseek(file, static_cast<long>(start), SEEK_SET);
  manager->GetRootLayer()->Broadcast(kBroadcastLoad, 0, reinterpret_cast<LayerParam>(file));
  std::fclose(file);
  CutHistoryBackTo(header.screenId);
  return true;
}

bool RequestLoad(const char* path) {
  CLayerManager* manager = AppContext().layerManager;
  CAdvScreen* screen = StoryScreen();
  const auto data = ReadSaveBytes(path);
  if (!manager || !screen || !data) return false;
  SaveHeader header;
  SaveCheckError error;
  if (!CheckSaveData(*data, *screen, header, &error)) {
    platform::LogWarning("load: %s refused at byte %zu: %s", path, error.offset, error.reason.c_str());
    return false;
  }
  auto* interval = dynamic_cast<CIntervalScreenLayer*>(manager->FindScreen(kIdIntervalScreen));
  // The origin is left untouched when no interval screen exists or a transition is already
  // running.
  if (!interval || IsScreenTransitionRunning()) return false;
  CFrameLayer* current = manager->GetCurrentScreen();
  LoadOrigin() = current ? current->GetId() : -1;
  // The screen that opened the current one may have been left visible below
  // it (the title under the file screen); the loaded game replaces it.
  const std::vector<CFrameLayer*>& opened = manager->ScreenHistory();
  CScreenLayer* covered = nullptr;
  // The entry is taken only when it is not null, is not the current screen and is visible; the
  // cast may still give null.
  if (!opened.empty() && opened.back() && opened.back() != current && opened.back()->IsVisible())
    covered = dynamic_cast<CScreenLayer*>(opened.back());
  interval->RequestLoad(header.screenId, path, covered);
  ScreenTransitionRequest request;
  request.to = interval;
  // The switch to the interval screen lasts 2000 ms.
  request.durationMs = 2000;
  request.kind = 0;
  const bool history = manager->IsHistoryEnabled();
  // The transition starts with history recording off, and the previous setting is restored
  // afterwards, whatever it was.
  manager->SetHistoryEnabled(false);
  const bool started = StartScreenTransition(request);
  manager->SetHistoryEnabled(history);
  return started;
}

bool WriteThumbnail(const char* path) {
  CAppContext& app = AppContext();
  CAdvScreen_Manager* story = StoryManager();
  if (!path || !story || !app.textureCache || !app.graphicsDevice) return false;
  DibPtr picture;
  {
    // The render target lives only in this block, so it is gone before the scaling.
    CRenderTarget target(app.textureCache);
    if (!target.Create(kThumbnailTargetName) || !target.Bind()) return false;
    // The story manager is told it is shown for the one render and hidden again afterwards.
    story->Broadcast(kBroadcastShown, 0, 0);
    story->RenderContent();
    story->Broadcast(kBroadcastHidden, 0, 0);
    target.Unbind();
    picture = CaptureToImage(*app.graphicsDevice, target.Texture());
  }
  if (!picture) return false;
  const int width = picture->biWidth;
  // A bottom-up and a top-down picture differ in the sign of biHeight, so its absolute value is
  // used.
  const int height = std::abs(picture->biHeight);
  // A separate factor per axis fits any capture to 125 x 69: an 800 x 450 capture gives 0.15625
  // and about 0.1533.
  DibPtr small = ScalePicture(picture.get(), double(kThumbnailWidth) / width, double(kThumbnailHeight) / height);
  if (!small) return false;
  const std::vector<uint8_t> bytes = EncodeBmpFile(small.get());
  // No flush to the disk: the next save draws the thumbnail again, and the
  // wait for the disk would cost as much as the slot file's own.
  return platform::WriteFileAtomic(path, bytes.data(), bytes.size(), /*sync=*/false);
}

bool SaveGameToSlot(const std::string& path) {
  if (WriteSaveFile(path.c_str())) return true;
  ShowBox(kSaveFailedText);
  return false;
}

bool LoadGameFromSlot(const std::string& path) {
  if (RequestLoad(path.c_str())) return true;
  ShowBox(kSaveBrokenText);
  return false;
}

void InstallGameSave() {
  // The interval screen calls this reader when it reaches the load that RequestLoad asked for.
  CIntervalScreenLayer::SetSaveFileReader([](const char* path) {
    if (ReadSaveFile(path)) return true;
    ShowBox(kSaveBrokenText);
    // Back to where the load came from instead of a game that never loaded.
    CLayerManager* manager = AppContext().layerManager;
    auto* interval = manager ? dynamic_cast<CIntervalScreenLayer*>(manager->FindScreen(kIdIntervalScreen)) : nullptr;
    // An empty path asks the interval screen to switch back to the recorded origin screen.
    if (interval) interval->RequestLoad(LoadOrigin(), "");
    return false;
  });
  std::error_code ec;
  // The error_code overload turns a missing folder into an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(GetSaveRoot() + "Save", ec)) {
    const std::string name = entry.path().filename().string();
    // Only names that start with "Save" and contain ".tmp" are removed.
    if (name.find(".tmp") != std::string::npos && name.rfind("Save", 0) == 0) {
      std::filesystem::remove(entry.path(), ec);
    }
  }
}

void CutHistoryBackTo(int id) {
  CLayerManager* manager = AppContext().layerManager;
  if (!manager) return;
  std::vector<CFrameLayer*>& history = manager->ScreenHistory();
  // The search runs from the back, so the last entry with the id is found.
  auto found = std::find_if(history.rbegin(), history.rend(),
                            [id](const CFrameLayer* screen) { return screen && screen->GetId() == id; });
  // base() of a reverse iterator points one past the match, so the match is kept: [A,B,C,B,D] cut
  // to B gives [A,B,C,B].
  if (found != history.rend()) history.erase(found.base(), history.end());
}

}  // namespace velmora
