// Texts the extras screens show (Shift-JIS).
#pragma once

namespace velmora {

// "ファイルが見つかりません。[%s]"
inline constexpr const char* kFileNotFoundFormat =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42[%s]";

}  // namespace velmora
