// Progress files in the save root (GetSaveRoot()): read marks "read.dat",
// unlocked CGs "cg.dat" and global variables "global.sav". They outlive a
// single play: start-up reads them, shutdown and every CG command write
// them.
//
// Formats (little-endian, names without NUL, name maps in iteration order):
//   read.dat   uint32 n, n x {uint32 k, k name bytes, int32 readCount}
//   cg.dat     uint32 n, n x {uint32 k, k name bytes}
//   global.sav uint32 n, n x {uint8 k, k name bytes, int32 value}
//
// Reading: a missing file changes nothing; a damaged one (counts or
// lengths past its end) is ignored whole, so the defaults stay. Writing
// goes through AtomicFileWriter; a failure is silent. Frame thread only
// (start-up and shutdown run before and after it).
#pragma once

#include <string>

namespace velmora {

class CScenarioCompile;
class CScenarioContext;

// The save root joined with `name` (a path on this system).
std::string UserFilePath(const std::string& name);

// Applies read.dat to the labels of `image` (entries for unknown labels
// are skipped). False when the file is missing or damaged.
bool LoadReadMarks(CScenarioCompile& image);
// global.sav, read.dat and cg.dat into the main context, in that order.
void LoadProgress(CScenarioContext& context);
// read.dat and cg.dat from `context`; nothing for a nested context.
void SaveProgress(const CScenarioContext& context);
// global.sav from the context's globals.
void SaveGlobals(const CScenarioContext& context);

}  // namespace velmora
