// The file ".\Scenario.dat": the compiled image as the game ships it.
//
// Little-endian int32 fields in three sections: the variable names
// {count; {length, bytes}...}, the labels {count; {offset,
// messageStartCount, nameLength, name, m, m message starts}...} and the code
// {codeLength, bytes}. Only the code is enciphered: byte i is XORed with the
// low byte of the (i+1)-th output of a CMersenneTwister seeded with
// kScenarioKeySeed.
//
// Loading checks every count and length against the bytes that remain; a
// truncated or malformed file is rejected whole (the image stays empty) with
// a message on standard error, and the game goes on without a scenario.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class CScenarioCompile;

// The fixed seed of the code keystream, shared by every writer and reader.
constexpr uint32_t kScenarioKeySeed = 0x5CE7A21Du;
// Longest name the file format allows for a label (its own field is smaller).
constexpr int32_t kMaxFileLabelNameLength = 255;

// Reads ".\Scenario.dat" (a game path in the program folder) into `image`.
// False, with the image empty, when the file is missing or malformed.
bool LoadScenarioImage(CScenarioCompile& image);

// Reads a Scenario.dat file at `path` (a path on this system).
bool LoadScenarioImageFile(CScenarioCompile& image, const std::string& path);

// Parses the bytes of a Scenario.dat file. On failure the image is left
// empty and `error` (when given) says what is wrong.
bool ParseScenarioImage(CScenarioCompile& image, const uint8_t* data, size_t size, std::string* error = nullptr);

// The bytes of a Scenario.dat file for `image`; labels are written in table
// iteration order with their readCount left out (the file holds none).
std::vector<uint8_t> SerializeScenarioImage(const CScenarioCompile& image);

// Writes `image` to `path` (a path on this system), atomically.
bool WriteScenarioImage(const CScenarioCompile& image, const std::string& path);

}  // namespace velmora
