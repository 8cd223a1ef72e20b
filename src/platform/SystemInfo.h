// System facts for the system report: the mounted drives with their space,
// the processor, the memory and the operating system.
//
// Each call reads the system afresh (/proc, the mount table, statvfs, uname,
// the processor identification instruction where there is one); nothing is
// cached. Any thread. A fact that cannot be read is empty or zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::platform {

struct DriveInfo {
  enum class Kind { Ram, Network, Optical, Removable, Fixed };
  std::string path;  // the mount point
  Kind kind = Kind::Fixed;
  bool sizeKnown = false;  // Fixed only: whether the space below could be read
  uint64_t freeBytes = 0;  // available to an ordinary user
  uint64_t totalBytes = 0;
};

// Mounted file systems in mount-table order, each mount point once, without
// the kernel's pseudo file systems.
std::vector<DriveInfo> MountedDrives();

struct ProcessorInfo {
  std::string mhz;  // "cpu MHz" of /proc/cpuinfo as written there, or ""
  // From the identification instruction when `identified`, else from
  // /proc/cpuinfo ("vendor_id", "model name").
  bool identified = false;
  std::string vendor;
  std::string brand;
  // Leaf 1 of the identification instruction (when `identified`).
  uint32_t signature = 0;  // eax: stepping, model, family, type, extended model and family
  uint32_t misc = 0;       // ebx: brand id, cache-line size, logical processors, APIC id
  uint32_t features1 = 0;  // ecx
  uint32_t features2 = 0;  // edx
};
ProcessorInfo Processor();

struct MemoryInfo {
  long totalMb = 0;
  long availableMb = 0;
};
MemoryInfo Memory();

struct OsInfo {
  std::string name;     // "Linux"
  std::string release;  // kernel release
  std::string version;  // kernel build
  std::string machine;  // "x86_64"
};
OsInfo OperatingSystem();

}  // namespace velmora::platform
