/*
 * Builds a plain-text report on the machine, made of the local time, drives, processor, OS, memory
 * and graphics device, and writes it to a file in Shift-JIS. BuildSystemReport appends the
 * sections in that fixed order to one string stream; the helpers Drives, Processor and
 * Capabilities each write their own section into that same stream. WriteSystemReport then builds
 * the whole report and re-encodes it line by line. Without a graphics device the report ends after
 * the hardware-use header.
 */
#include "app/SystemReport.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "gfx/GraphicsDevice.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/SystemInfo.h"
#include "platform/TextEncoding.h"

namespace velmora {

namespace {

// printf-style formatting into a string. snprintf truncates anything past 1023 bytes and always
// terminates the buffer, so the returned string is at most 1023 bytes.
std::string Format(const char* format, auto... args) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Non-fixed kinds get one line with no sizes. Only fixed drives report free and total space.
void Drives(std::ostringstream& out) {
  using Kind = platform::DriveInfo::Kind;
  for (const platform::DriveInfo& drive : platform::MountedDrives()) {
    const char* dir = drive.path.c_str();
    switch (drive.kind) {
      case Kind::Ram:
        out << dir << " : RAMDISK DRIVE\n";
        continue;
      case Kind::Network:
        out << dir << " : NETWORD DRIVE\n";
        continue;
      case Kind::Optical:
        out << dir << " : CDROM DRIVE\n";
        continue;
      case Kind::Removable:
        out << dir << " : REMOVABLE DRIVE\n";
        continue;
      case Kind::Fixed:
        break;
    }
    if (!drive.sizeKnown) {
      out << dir << " : ドライブの空き容量取得に失敗しました。\n";
      continue;
    }
    // Sizes are shifted right by 20 to give whole megabytes. For example, 2147483648 free bytes
    // gives 2048 MB. The percentage is computed from bytes before any shift.
    out << Format("%s : HARDDISK DRIVE %lldMBytes / %lldMBytes \t%lld%%", dir,
                  static_cast<long long>(drive.freeBytes >> 20), static_cast<long long>(drive.totalBytes >> 20),
                  static_cast<long long>(drive.freeBytes * 100 / drive.totalBytes))
        << "\n";
  }
}

void Processor(std::ostringstream& out) {
  const platform::ProcessorInfo cpu = platform::Processor();
  unsigned long whole = 0, fraction = 0;
  // The MHz text is split at the dot into two integers. For example, "2400.5" prints as 2400.5,
  // while "2400" or an empty string leaves the missing parts at 0.
  if (!cpu.mhz.empty()) std::sscanf(cpu.mhz.c_str(), "%lu.%lu", &whole, &fraction);
  out << Format("周波数:[%lu.%lu MHz]", whole, fraction) << "\n";
  // An unidentified processor gets only its vendor and brand, and then an empty feature heading.
  if (!cpu.identified) {
    out << "BenderID:[" << cpu.vendor << "]\n";
    out << "CPU NAME : " << cpu.brand << "\n";
    out << "\nCPU Information\n";
    return;
  }
  const uint32_t a = cpu.signature, b = cpu.misc, c = cpu.features1, d = cpu.features2;
  out << Format("BenderID:[%s]", cpu.vendor.c_str()) << "\n";
  out << Format("CPU NAME : %s", cpu.brand.c_str()) << "\n";
  // Each field is a shift and mask of the signature word a or the misc word b. For example, (a >>
  // 4) & 0xF takes bits 4 to 7.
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
  // Feature lines are printed only for the bits tested here, in this order.
  if (d & (1u << 26)) out << "SSE2\n";
  if (c & (1u << 0)) out << "SSE3\n";
  if (c & (1u << 9)) out << "SSSE3\n";
  if (c & (1u << 19)) out << "SSE4.1\n";
  if (c & (1u << 20)) out << "SSE4.2\n";
  if (d & (1u << 30)) out << "IA-64\n";
}

// Most lines are fixed text printed for every device. Only the two texture-shape lines and the
// aspect value depend on caps.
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
  // With non-square textures the aspect is the larger maximum side, so 4096×8192 gives 8192.
  // Otherwise the aspect is 1.
  int aspect = caps.nonSquare ? std::max(caps.maxTextureWidth, caps.maxTextureHeight) : 1;
  out << Format("テクスチャの最大縦横比[%d]", aspect) << "\n";
  out << Format("テクスチャブレンドステージの最大数[%d]", platform::kStageCount) << "\n";
  out << Format("同時に使えるテクスチャの最大数[%d]", platform::kStageCount) << "\n";
  out << Format("ユーザー定義クリップ平面の最大数[%d]", 4) << "\n";
}

}  // namespace

std::string BuildSystemReport(const CGraphicsDevice& device) {
  std::ostringstream out;
  // The tm fields count years from 1900 and months from 0, hence the two offsets.
  const std::tm local = platform::LocalCalendarTime();
  out << "[このコンピュータの情報]\n"
      << Format("[情報表示時刻]：%ld年%ld月%ld日%ld時%ld分%ld秒", long{local.tm_year + 1900}, long{local.tm_mon + 1},
                long{local.tm_mday}, long{local.tm_hour}, long{local.tm_min}, long{local.tm_sec})
      << "\n\n[保持ドライブの情報]\n";
  Drives(out);
  out << "\n[CPUに関する情報]\n";
  Processor(out);
  const platform::OsInfo os = platform::OperatingSystem();
  out << "\n[ＯＳの情報]\n"
      << "Install Directory(Folder):[" << platform::ProgramFolder() << "]\n"
      << "OS Version:" << os.name << " " << os.release << "\n"
      << "PlatformID:" << os.machine << "\n"
      << "Service Pack:" << os.version << "\n";
  const platform::MemoryInfo memory = platform::Memory();
  const long total = memory.totalMb, available = memory.availableMb;
  out << "\n[メモリ情報]\n"
      << Format("全メモリ：%ldMB", total) << "\n"
      << Format("空きメモリ：%ldMB", available) << "\n"
      << Format("使用メモリ：%ldMB", total - available) << "\n";
  out << "\n[Direct Graphicsに関する情報]\n[ハードウェアの使用状態]\n";
  // Without a device the caps are never read, and the report stops here.
  if (!device.HasDevice()) {
    out << "\tUNKNOWN\n";
    return out.str();
  }
  const platform::RenderCaps& caps = device.GetDevice()->Caps();
  // The backend name maps "gl" to HAL and "soft" to REF. Any other name prints UNKNOWN.
  out << (device.BackendName() == "gl" ? "\tHAL" : device.BackendName() == "soft" ? "\tREF" : "\tUNKNOWN") << "\n";
  out << "使用しているデバイスドライバ：" << caps.driver << "\n"
      << "使用しているデバイス：" << caps.name << "\n"
      << Format("テクスチャの最大のサイズ：%d×%d", caps.maxTextureWidth, caps.maxTextureHeight) << "\n"
      << Format("テクスチャに割り当てられるメモリ推定量：%lldBytes", static_cast<long long>(caps.textureMemory))
      << "\n";
  out << "\nメモリ配置可能な場所\n";
  // Device memory is listed only for the gl backend. System memory is always listed.
  if (device.BackendName() == "gl") out << "デバイスメモリ\n";
  out << "システムメモリ\n";
  Capabilities(out, device);
  return out.str();
}

// Opened in binary mode, so each "\n" is written as is. The return value is false if the file
// cannot be opened or closed.
bool WriteSystemReport(const CGraphicsDevice& device, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::istringstream lines(BuildSystemReport(device));
  std::string line;
  // getline strips each newline, and one is added back after conversion. This means a trailing
  // newline in the report yields no extra empty line.
  while (std::getline(lines, line)) {
    // Conversion happens one line at a time, so a line that fails to convert falls back alone
    // while the other lines keep their Japanese text.
    auto sjis = platform::Utf8ToSjis(line);
    if (!sjis) {
      // Text of the system that Shift-JIS cannot hold: its ASCII survives.
      sjis = std::string();
      for (unsigned char ch : line) *sjis += ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    *sjis += "\n";
    std::fwrite(sjis->data(), 1, sjis->size(), file);
  }
  // Success is decided by the close, which flushes whatever is still buffered.
  return std::fclose(file) == 0;
}

}  // namespace velmora
