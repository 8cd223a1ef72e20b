/*
 * Gathers the facts for the system report by reading Linux sources directly: /proc files through
 * the ProcValue line parser, the mount table through getmntent plus statvfs, the processor
 * identification instruction on x86 builds, and uname. The functions share no state and cache
 * nothing, so each call reads the system again. A source that cannot be opened or read gives empty
 * strings, zeros or an empty list.
 */
#include "platform/SystemInfo.h"

#include <mntent.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VELMORA_HAVE_CPUID 1
#endif

namespace velmora::platform {

namespace {

// The value of "key : value" lines of a /proc file, or "".
std::string ProcValue(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string k = line.substr(0, colon);
    while (!k.empty() && (k.back() == ' ' || k.back() == '\t')) k.pop_back();
    if (k != key) continue;
    std::string v = line.substr(colon + 1);
    size_t start = v.find_first_not_of(" \t");
    return start == std::string::npos ? "" : v.substr(start);
  }
  return "";
}

long MemoryMb(const std::string& key) {
  std::string v = ProcValue("/proc/meminfo", key);  // "16318480 kB"
  // atol stops at the space before "kB", so "16318480 kB" gives 16318480 / 1024 = 15936 MB,
  // rounded down; a missing key gives 0.
  return v.empty() ? 0 : std::atol(v.c_str()) / 1024;
}

}  // namespace

std::vector<DriveInfo> MountedDrives() {
  static const std::set<std::string> kPseudo = {
      "proc",        "sysfs",      "devtmpfs", "devpts",   "cgroup",    "cgroup2",   "mqueue",   "debugfs",
      "tracefs",     "securityfs", "pstore",   "bpf",      "autofs",    "hugetlbfs", "configfs", "fusectl",
      "binfmt_misc", "rpc_pipefs", "nsfs",     "efivarfs", "selinuxfs", "ramfs"};
  std::vector<DriveInfo> drives;
  FILE* mounts = setmntent("/proc/self/mounts", "r");
  if (!mounts) return drives;
  std::set<std::string> seen;
  while (mntent* m = getmntent(mounts)) {
    std::string type = m->mnt_type, dir = m->mnt_dir;
    // The set keeps only the first entry for each mount point, so a later mount stacked on the
    // same directory is skipped.
    if (kPseudo.count(type) || !seen.insert(dir).second) continue;
    DriveInfo drive;
    drive.path = dir;
    // The kinds are tested in this order, so a tmpfs under /media counts as Ram, not Removable.
    if (type == "tmpfs") {
      drive.kind = DriveInfo::Kind::Ram;
    } else if (type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "fuse.sshfs") {
      drive.kind = DriveInfo::Kind::Network;
    } else if (type == "iso9660" || type == "udf") {
      drive.kind = DriveInfo::Kind::Optical;
    } else if (dir.rfind("/media/", 0) == 0 || dir.rfind("/run/media/", 0) == 0) {
      drive.kind = DriveInfo::Kind::Removable;
    } else {
      // Only Fixed drives are measured; a failed statvfs or a zero block count leaves sizeKnown
      // false.
      struct statvfs st;
      if (statvfs(m->mnt_dir, &st) == 0 && st.f_blocks != 0) {
        drive.sizeKnown = true;
        drive.totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
        drive.freeBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
      }
    }
    drives.push_back(drive);
  }
  endmntent(mounts);
  return drives;
}

ProcessorInfo Processor() {
  ProcessorInfo info;
  info.mhz = ProcValue("/proc/cpuinfo", "cpu MHz");
#ifdef VELMORA_HAVE_CPUID
  // This is set whenever the instruction is compiled in, even if the queries below fail and leave
  // vendor and brand empty.
  info.identified = true;
  unsigned a = 0, b = 0, c = 0, d = 0;
  char vendor[13] = {};
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    // The vendor string is stored in ebx, edx, ecx order, 4 bytes each, giving 12 characters plus
    // the terminating zero already in the array.
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
  }
  char brand[49] = {};
  // Leaf 0x80000000 reports the highest extended leaf in eax; the brand needs leaves 0x80000002 to
  // 0x80000004, which give 16 bytes each, 48 in all.
  if (__get_cpuid(0x80000000, &a, &b, &c, &d) && a >= 0x80000004) {
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      unsigned r[4];
      __get_cpuid(0x80000002 + leaf, &r[0], &r[1], &r[2], &r[3]);
      std::memcpy(brand + leaf * 16, r, 16);
    }
  }
  info.vendor = vendor;
  info.brand = brand;
  // The registers are cleared so that a failed leaf-1 query stores zeros rather than the values
  // left from the brand leaves.
  a = b = c = d = 0;
  __get_cpuid(1, &a, &b, &c, &d);
  info.signature = a;
  info.misc = b;
  info.features1 = c;
  info.features2 = d;
#else
  info.vendor = ProcValue("/proc/cpuinfo", "vendor_id");
  info.brand = ProcValue("/proc/cpuinfo", "model name");
#endif
  return info;
}

MemoryInfo Memory() { return {MemoryMb("MemTotal"), MemoryMb("MemAvailable")}; }

OsInfo OperatingSystem() {
  // The structure is zeroed first, so if uname fails every field becomes an empty string.
  utsname uts{};
  uname(&uts);
  return {uts.sysname, uts.release, uts.version, uts.machine};
}

}  // namespace velmora::platform
