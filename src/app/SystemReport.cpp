#include "app/SystemReport.h"

#include <mntent.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "gfx/GraphicsDevice.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VELMORA_HAVE_CPUID 1
#endif

namespace velmora {

namespace {

std::string Format(const char* format, auto... args) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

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

void Drives(std::ostringstream& out) {
  static const std::set<std::string> kPseudo = {
      "proc",        "sysfs",      "devtmpfs", "devpts",   "cgroup",    "cgroup2",   "mqueue",   "debugfs",
      "tracefs",     "securityfs", "pstore",   "bpf",      "autofs",    "hugetlbfs", "configfs", "fusectl",
      "binfmt_misc", "rpc_pipefs", "nsfs",     "efivarfs", "selinuxfs", "ramfs"};
  FILE* mounts = setmntent("/proc/self/mounts", "r");
  if (!mounts) return;
  std::set<std::string> seen;
  while (mntent* m = getmntent(mounts)) {
    std::string type = m->mnt_type, dir = m->mnt_dir;
    if (kPseudo.count(type) || !seen.insert(dir).second) continue;
    if (type == "tmpfs") {
      out << dir << " : RAMDISK DRIVE\n";
      continue;
    }
    if (type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "fuse.sshfs") {
      out << dir << " : NETWORD DRIVE\n";
      continue;
    }
    if (type == "iso9660" || type == "udf") {
      out << dir << " : CDROM DRIVE\n";
      continue;
    }
    if (dir.rfind("/media/", 0) == 0 || dir.rfind("/run/media/", 0) == 0) {
      out << dir << " : REMOVABLE DRIVE\n";
      continue;
    }
    struct statvfs st;
    if (statvfs(m->mnt_dir, &st) != 0 || st.f_blocks == 0) {
      out << dir << " : ドライブの空き容量取得に失敗しました。\n";
      continue;
    }
    unsigned long long total = static_cast<unsigned long long>(st.f_blocks) * st.f_frsize;
    unsigned long long free = static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
    out << Format("%s : HARDDISK DRIVE %lldMBytes / %lldMBytes \t%lld%%", dir.c_str(),
                  static_cast<long long>(free >> 20), static_cast<long long>(total >> 20),
                  static_cast<long long>(free * 100 / total))
        << "\n";
  }
  endmntent(mounts);
}

void Processor(std::ostringstream& out) {
  std::string mhz = ProcValue("/proc/cpuinfo", "cpu MHz");
  unsigned long whole = 0, fraction = 0;
  if (!mhz.empty()) std::sscanf(mhz.c_str(), "%lu.%lu", &whole, &fraction);
  out << Format("周波数:[%lu.%lu MHz]", whole, fraction) << "\n";
#ifdef VELMORA_HAVE_CPUID
  unsigned a = 0, b = 0, c = 0, d = 0;
  char vendor[13] = {};
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
  }
  char brand[49] = {};
  if (__get_cpuid(0x80000000, &a, &b, &c, &d) && a >= 0x80000004) {
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      unsigned r[4];
      __get_cpuid(0x80000002 + leaf, &r[0], &r[1], &r[2], &r[3]);
      std::memcpy(brand + leaf * 16, r, 16);
    }
  }
  out << Format("BenderID:[%s]", vendor) << "\n";
  out << Format("CPU NAME : %s", brand) << "\n";
  a = b = c = d = 0;
  __get_cpuid(1, &a, &b, &c, &d);
  out << Format("Stepping ID    :[%d]", static_cast<int>(a & 0xF)) << "\n";
  out << Format("Model Number   :[%d]", static_cast<int>((a >> 4) & 0xF)) << "\n";
  out << Format("Famiry Code    :[%d]", static_cast<int>((a >> 8) & 0xF)) << "\n";
  out << Format("Processor Type :[%d]", static_cast<int>((a >> 12) & 0x3)) << "\n";
  out << Format("Extended Model :[%d]", static_cast<int>((a >> 16) & 0xF)) << "\n";
  out << Format("Extended Family:[%d]", static_cast<int>((a >> 20) & 0xFF)) << "\n";
  out << Format("Brand ID       :[%d]", static_cast<int>(b & 0xFF)) << "\n";
  out << Format("CLFLASH        :[%d]", static_cast<int>((b >> 8) & 0xFF)) << "\n";
  out << Format("Virtual CPU Num:[%d]", static_cast<int>((b >> 16) & 0xFF)) << "\n";
  out << Format("APIC ID        :[%d]", static_cast<int>((b >> 24) & 0xFF)) << "\n";
  out << "\nCPU Information\n";
  if (d & (1u << 26)) out << "SSE2\n";
  if (c & (1u << 0)) out << "SSE3\n";
  if (c & (1u << 9)) out << "SSSE3\n";
  if (c & (1u << 19)) out << "SSE4.1\n";
  if (c & (1u << 20)) out << "SSE4.2\n";
  if (d & (1u << 30)) out << "IA-64\n";
#else
  out << "BenderID:[" << ProcValue("/proc/cpuinfo", "vendor_id") << "]\n";
  out << "CPU NAME : " << ProcValue("/proc/cpuinfo", "model name") << "\n";
  out << "\nCPU Information\n";
#endif
}

long MemoryMb(const std::string& key) {
  std::string v = ProcValue("/proc/meminfo", key);  // "16318480 kB"
  return v.empty() ? 0 : std::atol(v.c_str()) / 1024;
}

void Capabilities(std::ostringstream& out, const CGraphicsDevice& device) {
  const platform::RenderCaps& caps = device.GetDevice()->Caps();
  out << "\nDevCaps Information\n"
      << "ハードウェアでラスタライズできる。\n"
      << "変換済み頂点と未変換頂点を描画できる。\n"
      << "描画をレンダーターゲットのテクスチャに向けられる。\n";
  out << "\nDevCaps2 Information\n"
      << "デバイスの消失から復帰できる。\n";
  out << "\nPrimitiveMiscCaps Information\n"
      << "カリングを行わずに描画できる。\n"
      << "ユーザー定義のクリップ平面で描画を切り取れる。\n"
      << "ブレンド演算（加算、減算、逆減算）を選べる。\n";
  out << "\nRasterCaps Information\n"
      << "Zバッファで前後関係を判定できる。\n"
      << "ワイヤーフレームで描画できる。\n";
  static const char* const kFactors[] = {"ZERO",     "ONE",         "SRCCOLOR",  "INVSRCCOLOR",
                                         "SRCALPHA", "INVSRCALPHA", "DESTALPHA", "DESTCOLOR"};
  out << "\nSRC_BLEND Information\n";
  for (const char* f : kFactors) out << "転送元の係数に " << f << " を使える。\n";
  out << "\nDEST_BLEND Information\n";
  for (const char* f : kFactors) out << "転送先の係数に " << f << " を使える。\n";
  out << "\nTextureCaps Information\n"
      << "アルファ付きのテクスチャを使える。\n";
  if (caps.nonPowerOfTwo) out << "2の累乗でない大きさのテクスチャを作れる。\n";
  if (caps.nonSquare) out << "正方形でないテクスチャを作れる。\n";
  out << "\nTextureFilterCaps Information\n"
      << "ポイントフィルタで拡大縮小できる。\n"
      << "線形フィルタで拡大縮小できる。\n"
      << "異方性フィルタで縮小できる。\n";
  out << "\nTextureAddressCaps Information\n"
      << "テクスチャの外側を境界色で塗れる。\n";
  out << "\nLineCaps Information\n"
      << "線でテクスチャとアルファブレンドを使える。\n";
  out << "\nTextureOpCaps Information\n"
      << "テクスチャと頂点色を乗算できる。\n"
      << "二枚のテクスチャを重ねて合成できる。\n";
  out << "\nNumbers Information.\n";
  int aspect = caps.nonSquare ? std::max(caps.maxTextureWidth, caps.maxTextureHeight) : 1;
  out << Format("テクスチャの最大縦横比[%d]", aspect) << "\n";
  out << Format("テクスチャブレンドステージの最大数[%d]", platform::kStageCount) << "\n";
  out << Format("同時に使えるテクスチャの最大数[%d]", platform::kStageCount) << "\n";
  out << Format("ユーザー定義クリップ平面の最大数[%d]", 4) << "\n";
}

}  // namespace

std::string BuildSystemReport(const CGraphicsDevice& device) {
  std::ostringstream out;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  out << "[このコンピュータの情報]\n"
      << Format("[情報表示時刻]：%ld年%ld月%ld日%ld時%ld分%ld秒", long{local.tm_year + 1900}, long{local.tm_mon + 1},
                long{local.tm_mday}, long{local.tm_hour}, long{local.tm_min}, long{local.tm_sec})
      << "\n\n[保持ドライブの情報]\n";
  Drives(out);
  out << "\n[CPUに関する情報]\n";
  Processor(out);
  utsname uts{};
  uname(&uts);
  out << "\n[ＯＳの情報]\n"
      << "Install Directory(Folder):[" << platform::ProgramFolder() << "]\n"
      << "OS Version:" << uts.sysname << " " << uts.release << "\n"
      << "PlatformID:" << uts.machine << "\n"
      << "Service Pack:" << uts.version << "\n";
  long total = MemoryMb("MemTotal"), available = MemoryMb("MemAvailable");
  out << "\n[メモリ情報]\n"
      << Format("全メモリ：%ldMB", total) << "\n"
      << Format("空きメモリ：%ldMB", available) << "\n"
      << Format("使用メモリ：%ldMB", total - available) << "\n";
  out << "\n[Direct Graphicsに関する情報]\n[ハードウェアの使用状態]\n";
  if (!device.HasDevice()) {
    out << "\tUNKNOWN\n";
    return out.str();
  }
  const platform::RenderCaps& caps = device.GetDevice()->Caps();
  out << (device.BackendName() == "gl" ? "\tHAL" : device.BackendName() == "soft" ? "\tREF" : "\tUNKNOWN") << "\n";
  out << "使用しているデバイスドライバ：" << caps.driver << "\n"
      << "使用しているデバイス：" << caps.name << "\n"
      << Format("テクスチャの最大のサイズ：%d×%d", caps.maxTextureWidth, caps.maxTextureHeight) << "\n"
      << Format("テクスチャに割り当てられるメモリ推定量：%lldBytes", static_cast<long long>(caps.textureMemory))
      << "\n";
  out << "\nメモリ配置可能な場所\n";
  if (device.BackendName() == "gl") out << "デバイスメモリ\n";
  out << "システムメモリ\n";
  Capabilities(out, device);
  return out.str();
}

bool WriteSystemReport(const CGraphicsDevice& device, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::istringstream lines(BuildSystemReport(device));
  std::string line;
  while (std::getline(lines, line)) {
    auto sjis = platform::Utf8ToSjis(line);
    if (!sjis) {
      // Text of the system that Shift-JIS cannot hold: its ASCII survives.
      sjis = std::string();
      for (unsigned char ch : line) *sjis += ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    *sjis += "\n";
    std::fwrite(sjis->data(), 1, sjis->size(), file);
  }
  return std::fclose(file) == 0;
}

}  // namespace velmora
