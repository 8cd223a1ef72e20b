// velmora-tool pic: decode any picture the game reads into a PNG, and encode
// a PNG into any form the game reads.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "res/PictureDecoders.h"
#include "res/PictureEncoders.h"
#include "res/PictureLoader.h"
#include "res/PictureOps.h"
#include "res/TextPicture.h"
#include "tools/ToolCommand.h"

namespace velmora::tools {

namespace {

constexpr const char* kUsage =
    "decode RESOURCEPATH OUT.png [--mask] [--filter NAME] [--half] | size [--mask] RESOURCEPATH... | encode IN.png "
    "OUT.{png,rle,hse,mgf,ig2,bmp} | "
    "text TEXT OUT.png [--cell WxH] [--face NAME]";

int Usage() { return ToolError(2, std::string("usage: velmora-tool pic ") + kUsage); }

std::string Lower(std::string s) { return platform::ToLowerAscii(std::move(s)); }

// A dot that comes before the last slash belongs to a folder name, so "out.d/pic" gives "", which
// PicEncode reports as an unknown form. The result is lowercased, so "OUT.PNG" and "out.png"
// choose the same form.
std::string Extension(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot + 1));
}

bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes) {
  // An empty byte vector counts as a failure, so an encoder that returns nothing is reported as
  // "cannot write" and no file is written.
  return !bytes.empty() && platform::WriteFileAtomic(path, bytes.data(), bytes.size());
}

int PicDecode(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::string source = argv[2], out = argv[3];
  bool mask = false, half = false;
  std::string filter;
  // Options may come in any order after the two paths. Anything unrecognised, including --filter
  // as the last argument with no name after it, ends in Usage with status 2.
  for (int i = 4; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--mask") {
      mask = true;
    } else if (opt == "--half") {
      half = true;
    } else if (opt == "--filter" && i + 1 < argc) {
      filter = argv[++i];
      // The filter name is checked as soon as it is read, before any picture is loaded, so a
      // misspelt name fails with status 2 rather than as a missing picture.
      if (ColorFilterNumber(filter) < 0) return ToolError(2, "pic decode: unknown filter '" + filter + "'");
    } else {
      return Usage();
    }
  }
  // Resource paths are looked up in Shift-JIS; a path that Utf8ToSjis cannot convert is passed on
  // unchanged rather than rejected.
  std::string path = platform::Utf8ToSjis(source).value_or(source);
  DibPtr picture = PreparePicture(path, mask, filter, half);
  if (!picture) return ToolError(1, "pic decode: no picture: " + source);
  // Whatever form the resource was stored in, the result is written as an RGBA PNG.
  if (!WriteOutput(out, EncodePngRgba(picture.get()))) return ToolError(1, "pic decode: cannot write '" + out + "'");
  return 0;
}

// Prepares each picture as decode does and prints its width and height;
// stops at the first that cannot be prepared.
int PicSize(int argc, char** argv) {
  bool mask = false;
  int first = 2;
  // --mask is only recognised directly after the verb; a later "--mask" is taken as a resource
  // path.
  if (first < argc && std::string(argv[first]) == "--mask") {
    mask = true;
    ++first;
  }
  // At least one path must follow, or the command fails with status 2.
  if (first >= argc) return Usage();
  for (int i = first; i < argc; ++i) {
    std::string path = platform::Utf8ToSjis(argv[i]).value_or(argv[i]);
    DibPtr picture = PreparePicture(path, mask, "", false);
    if (!picture) return ToolError(1, std::string("pic size: no picture: ") + argv[i]);
    // One line per picture: width, tab, height, tab, the path as given, for example
    // "640\t480\tbg/a.png".
    std::printf("%d\t%d\t%s\n", DibWidth(picture.get()), DibHeight(picture.get()), argv[i]);
  }
  // The flush result is checked so that a failed write to standard output still gives status 1
  // after the loop has finished.
  return std::fflush(stdout) == 0 ? 0 : ToolError(1, "pic size: write failed");
}

// A seed that looks random but is the same for the same picture.
uint32_t SeedFor(const std::vector<uint8_t>& bytes) {
  // Each byte is folded in by an xor and then a multiply that wraps in 32 bits, so identical PNG
  // files give identical ig2 output and a change to any byte changes the seed.
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

int PicEncode(int argc, char** argv) {
  // Exactly an input and an output path; no options.
  if (argc != 4) return Usage();
  std::string in = argv[2], out = argv[3];
  auto png = platform::ReadWholeFile(in);
  if (!png) return ToolError(1, "pic encode: cannot read '" + in + "'");
  // The input is decoded first even for forms that only reuse its raw bytes, so a file that is not
  // a PNG is rejected whatever the output form.
  DibPtr picture = DecodePng(png->data(), png->size());
  if (!picture) return ToolError(1, "pic encode: not a PNG picture: " + in);
  std::string form = Extension(out);
  std::vector<uint8_t> bytes;
  if (form == "png") {
    // For .png the input bytes are copied as they are, not re-encoded from the decoded picture.
    bytes = *png;
  } else if (form == "hse") {
    // The hse and mgf encoders take the PNG file bytes, not the decoded picture.
    bytes = EncodeHse(*png);
  } else if (form == "mgf") {
    bytes = EncodeMgf(*png);
  } else if (form == "ig2") {
    // The ig2 form wraps the hse encoding; the seed comes from the PNG bytes and the output path
    // is handed to the encoder as well.
    bytes = EncodeIg2(kIg2KindNegatedPng, EncodeHse(*png), SeedFor(*png), out);
  } else if (form == "rle") {
    DibPtr full = ConvertTo32Bit(std::move(picture), false);
    if (!full) return ToolError(1, "pic encode: out of memory");
    bool transparent = false;
    // Byte 3 of each 4-byte pixel is read as alpha; the outer loop stops after the first row that
    // holds a pixel whose alpha is not 255.
    for (int32_t y = 0; y < DibHeight(full.get()) && !transparent; ++y) {
      const uint8_t* row = DibImageRow(full.get(), y);
      for (int32_t x = 0; x < DibWidth(full.get()); ++x) transparent = transparent || row[4 * x + 3] != 255;
    }
    // Only a note on standard error: encoding goes on and the exit status is unaffected.
    if (transparent) std::fprintf(stderr, "velmora-tool: pic encode: note: .rle keeps no alpha\n");
    bytes = EncodeRlle(full.get());
  } else if (form == "bmp") {
    // A grey-and-alpha picture has no usual bitmap form; it goes out as 32 bits.
    if (DibBitCount(picture.get()) == 16) picture = ConvertTo32Bit(std::move(picture), false);
    // Pictures at any bit depth other than 16 are written at the depth they decoded to.
    bytes = EncodeBmpFile(picture.get());
  } else {
    // An empty extension from Extension also lands here.
    return ToolError(2, "pic encode: unknown form '" + form + "' (png, rle, hse, mgf, ig2, bmp)");
  }
  if (!WriteOutput(out, bytes)) return ToolError(1, "pic encode: cannot write '" + out + "'");
  return 0;
}

// Draws a text picture as string layers get them (white, coverage in alpha).
int PicText(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::string text = argv[2], out = argv[3];
  std::string face = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";  // the settings' default face
  // A cell of 10 by 20 is used unless --cell is given.
  int cellWidth = 10, cellHeight = 20;
  for (int i = 4; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--cell" && i + 1 < argc) {
      // "--cell 12x24" sets a width of 12 and a height of 24; text that does not yield two numbers
      // gives Usage.
      if (std::sscanf(argv[++i], "%dx%d", &cellWidth, &cellHeight) != 2) return Usage();
    } else if (opt == "--face" && i + 1 < argc) {
      std::string name = argv[++i];
      // Like resource paths, a face name that cannot be converted is passed on unchanged.
      face = platform::Utf8ToSjis(name).value_or(name);
    } else {
      return Usage();
    }
  }
  auto sjis = platform::Utf8ToSjis(text);
  // Unlike paths, text that cannot be converted is an error with status 1.
  if (!sjis) return ToolError(1, "pic text: the text cannot be written in Shift-JIS");
  // The command line cannot hold a line feed easily; "\n" stands for one.
  std::string lines;
  for (size_t i = 0; i < sjis->size(); ++i) {
    // A two-byte character is copied whole, so a trail byte that equals a backslash is never read
    // as the start of an escape. A lead byte at the very end is copied alone by the last branch.
    if (platform::IsSjisLeadByte(static_cast<uint8_t>((*sjis)[i])) && i + 1 < sjis->size()) {
      lines += sjis->substr(i++, 2);
    } else if ((*sjis)[i] == '\\' && i + 1 < sjis->size() && (*sjis)[i + 1] == 'n') {
      lines += '\n';
      ++i;
    } else {
      lines += (*sjis)[i];
    }
  }
  DibPtr picture = RenderTextPicture(lines, {cellWidth, cellHeight, face});
  if (!picture) return ToolError(1, "pic text: no picture (empty text or too large)");
  if (!WriteOutput(out, EncodePngRgba(picture.get()))) return ToolError(1, "pic text: cannot write '" + out + "'");
  return 0;
}

int RunPic(int argc, char** argv) {
  // With no verb the empty string matches nothing and falls through to Usage.
  std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "decode") return PicDecode(argc, argv);
  if (verb == "size") return PicSize(argc, argv);
  if (verb == "encode") return PicEncode(argc, argv);
  if (verb == "text") return PicText(argc, argv);
  return Usage();
}

// The variable sits in an unnamed namespace, so every command file can use the same name for its
// own registration.
ToolRegistration registration{"pic", kUsage, "decode a picture to PNG, or encode a PNG into a game form", &RunPic};

}  // namespace

}  // namespace velmora::tools
