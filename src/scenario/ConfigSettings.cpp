#include "scenario/ConfigSettings.h"

#include "base/NameMap.h"
#include "platform/Files.h"

namespace velmora {

namespace {

class FieldReader {
 public:
  explicit FieldReader(const std::vector<uint8_t>& data) : data_(data) {}
  bool Int(int32_t& v) {
    uint32_t u;
    if (!Unsigned(u, 4)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool Unsigned(uint32_t& v, size_t width) {
    if (data_.size() - pos_ < width) return false;
    v = 0;
    for (size_t i = 0; i < width; ++i) v |= uint32_t(data_[pos_ + i]) << (8 * i);
    pos_ += width;
    return true;
  }
  bool Bytes(size_t n, std::string& out) {
    if (data_.size() - pos_ < n) return false;
    out.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
    pos_ += n;
    return true;
  }

 private:
  const std::vector<uint8_t>& data_;
  size_t pos_ = 0;
};

void Put(std::vector<uint8_t>& out, uint32_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

template <typename Entry>
std::vector<size_t> OrderOf(const std::vector<Entry>& table) {
  std::vector<std::string> codes;
  for (const Entry& e : table) codes.push_back(e.code);
  return SettingsTableOrder(codes);
}

}  // namespace

std::string ConfigSettings::DefaultFontFace() {
  // "ＭＳ ゴシック" in Shift-JIS.
  return "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
}

void ConfigSettings::RestoreDefaults() {
  std::vector<CharacterVoiceVolume> voices = std::move(voiceVolumes);
  std::vector<CharacterTextColour> colours = std::move(textColours);
  *this = ConfigSettings{};
  for (auto& v : voices) v.volume = 0;
  for (auto& c : colours) {
    c.colour = c.defaultColour;
    c.enabled = 1;
  }
  voiceVolumes = std::move(voices);
  textColours = std::move(colours);
}

std::vector<size_t> SettingsTableOrder(const std::vector<std::string>& codes) {
  CNameMap<size_t> map(64, true);
  for (size_t i = 0; i < codes.size(); ++i) map.Insert(codes[i], new size_t(i));
  std::vector<size_t> order;
  map.ForEach([&](std::string_view, const size_t* index) { order.push_back(*index); });
  return order;
}

bool LoadSettings(const std::string& path, ConfigSettings& s) {
  auto bytes = platform::ReadWholeFile(path);
  if (!bytes) return false;
  FieldReader in(*bytes);
  int32_t* ints[] = {&s.rightClickAction, &s.fullScreen, &s.effectSkip,       &s.autoSpeed,   &s.textSpeed,
                     &s.skipReadOnly,     &s.voiceCut,   &s.quickLoadConfirm, &s.nameColours, &s.musicVolume,
                     &s.voiceVolume,      &s.seVolume,   &s.systemVolume};
  for (int32_t* field : ints) {
    if (!in.Int(*field)) return true;
  }
  uint32_t byte;
  if (!in.Unsigned(byte, 1)) return true;
  s.windowButtons = static_cast<uint8_t>(byte);
  for (int32_t* field : {&s.windowOpacity, &s.lastSaveSlot, &s.fontSize, &s.systemVoice}) {
    if (!in.Int(*field)) return true;
  }
  uint32_t faceLength;
  std::string face;
  if (!in.Unsigned(faceLength, 2) || !in.Bytes(faceLength, face)) return true;
  s.fontFace = face.substr(0, 255);
  if (!in.Unsigned(byte, 1)) return true;  // global state: written, not read back
  for (size_t i : OrderOf(s.voiceVolumes)) {
    if (!in.Int(s.voiceVolumes[i].volume)) return true;
  }
  for (size_t i : OrderOf(s.textColours)) {
    uint32_t colour;
    int32_t enabled;
    if (!in.Unsigned(colour, 4) || !in.Int(enabled)) return true;
    s.textColours[i].colour = colour;
    s.textColours[i].enabled = enabled;
  }
  return true;
}

bool SaveSettings(const std::string& path, const ConfigSettings& s) {
  std::vector<uint8_t> out;
  for (int32_t v :
       {s.rightClickAction, s.fullScreen, s.effectSkip, s.autoSpeed, s.textSpeed, s.skipReadOnly, s.voiceCut,
        s.quickLoadConfirm, s.nameColours, s.musicVolume, s.voiceVolume, s.seVolume, s.systemVolume})
    Put(out, static_cast<uint32_t>(v), 4);
  Put(out, s.windowButtons, 1);
  for (int32_t v : {s.windowOpacity, s.lastSaveSlot, s.fontSize, s.systemVoice}) Put(out, static_cast<uint32_t>(v), 4);
  std::string face = s.fontFace.substr(0, 255);
  Put(out, static_cast<uint32_t>(face.size()), 2);
  out.insert(out.end(), face.begin(), face.end());
  Put(out, s.globalState, 1);
  for (size_t i : OrderOf(s.voiceVolumes)) Put(out, static_cast<uint32_t>(s.voiceVolumes[i].volume), 4);
  for (size_t i : OrderOf(s.textColours)) {
    Put(out, s.textColours[i].colour, 4);
    Put(out, static_cast<uint32_t>(s.textColours[i].enabled), 4);
  }
  return platform::WriteFileAtomic(path, out.data(), out.size());
}

}  // namespace velmora
