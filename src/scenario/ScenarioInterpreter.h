// The script interpreter: executes the records of a context's image and
// hands everything visible or audible to the story-screen manager
// (ScenarioHost.h) as story-screen messages (AdvMessage.h).
//
// The story screen calls RunScenario once per frame while it is ready for
// more; the interpreter executes records until one must wait (a click, a
// timer, an effect) and returns. Frame thread only; messages are
// synchronous calls into the story screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/AdvMessage.h"

namespace velmora {

class CScenarioCompile;
class CScenarioContext;

// Most records one RunScenario call executes without meeting a stopping
// record; a script that loops without ever waiting then yields to the
// frame instead of freezing it, and goes on at the next call.
constexpr int kMaxRecordsPerRun = 100000;

// Sees every story-screen message the interpreter sends, just before the
// story-screen manager does (the game's --adv-trace). Called only while a
// manager is registered. Set it while no interpreter runs (start-up,
// tests); an empty tap removes it.
using AdvMessageTap = std::function<void(int32_t code, int32_t number, const void* data)>;
void SetAdvMessageTap(AdvMessageTap tap);

// The step loop: runs the innermost nested context until a stopping record.
// True when it stopped at such a record; false when nothing ran (paused,
// finished, no story-screen manager) or the per-call budget ran out.
bool RunScenario(CScenarioContext& context);

// Executes the record at the context's position; returns its stop flag.
// Does nothing (false) when no story-screen manager is registered or no
// whole record starts at the position (which then moves to the code's end).
bool ExecuteRecord(CScenarioContext& context);

// A picture command among the next records (see UpcomingPictures).
struct UpcomingPicture {
  enum Kind { kBackground, kEvent, kCharacter };
  Kind kind;
  // Backgrounds and event pictures: the first word of the command (a
  // picture name or a colour name).
  std::string name;
  // Characters: the words of the command, as the story screen gets them.
  CharWordRecord character{};
};

// The picture commands (shown or preloaded backgrounds, event pictures,
// characters and faces) the innermost nested context of `context` will
// run from its position, in order, without running anything: up to the
// end of the `pages`-th message, or the first record after which the way
// on is not known (a jump, choices, a map, the scene's end), or
// kLookAheadRecords records.
constexpr int kLookAheadRecords = 2000;
std::vector<UpcomingPicture> UpcomingPictures(const CScenarioContext& context, int pages);

// Jumps the innermost nested context of `context` to the label `fullName`,
// sending ADVMSG_CLEAR_TEXT first. False (nothing changes) when the image
// has no such label.
bool JumpToLabel(CScenarioContext& context, std::string_view fullName);

// Nests a context over `image` below `main` (replacing an earlier replay);
// the main context's position and variables stay as they are.
void StartSceneReplay(CScenarioContext& main, std::unique_ptr<CScenarioCompile> image);
// Compiles `sourcePath` (Shift-JIS game path) into a new image and nests a
// context over it below `main`, replacing an earlier replay. False when the
// source cannot be opened (nothing is nested then).
bool StartSceneReplay(CScenarioContext& main, const std::string& sourcePath);
// The same for the program's main context.
bool StartSceneReplay(const std::string& sourcePath);

}  // namespace velmora
