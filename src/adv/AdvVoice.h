// Playing a story voice by name, shared by the story screen (voice lines and
// the voice-replay button) and the backlog (its voice buttons).
//
// A voice name has at least four characters; the third and fourth are the
// speaker's two-letter character code, which picks the voice folder and the
// player's per-character voice volume. The voice plays on the voice channel
// from ".\ADV\Sound.pak|Voice|<code>|<name>.ogg", or, when that cannot be
// opened, from the same place in ".\ADV\Sound2.pak". A voice whose effective
// volume is silent is not started at all.
//
// Frame thread only.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

class CInfoLayer;
class CSoundLayer;

// The path of a voice in the first archive, or with `second` in the
// fallback one; "" for a name shorter than four characters.
std::string AdvVoicePath(std::string_view name, bool second);

// Plays the voice on `sound`'s voice channel with the volume `info` gives
// the character (full volume factor without `info`). False when nothing
// started: no sound layer, a short name, a silent volume or no file. On
// success `played` (if given) receives the path that plays.
bool PlayAdvVoice(std::string_view name, CSoundLayer* sound, const CInfoLayer* info, std::string* played = nullptr);

// The sound layer (layer id 995) and the settings layer (layer id 990) of
// the running program, or null.
CSoundLayer* FindAdvSoundLayer();
CInfoLayer* FindAdvInfoLayer();

}  // namespace velmora
