// The scenario compiler: CScenarioCompile::Compile with its two passes.
//
// Pass 1 (CharAnalyze) reads the source files, expands macros and aliases,
// collects variable names and the files the scenario jumps to, exports
// scenes and writes the analysed text with file markers. Pass 2
// (CodeGenerate) reads the analysed text with the same tokenizer and writes
// the records, labels and message starts of the image.
#include <cstring>
#include <deque>
#include <memory>

#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "res/ResourceStream.h"
#include "scenario/ScenarioCompile.h"
#include "scenario/ScenarioContext.h"
#include "scenario/ScenarioHost.h"
#include "scenario/ScenarioKeywords.h"

namespace velmora {

namespace {

enum TokenKind : int {
  kTokEnd = -1,
  kTokNewline = 0,
  kTokNumber = 1,
  kTokComma = 2,
  kTokString = 3,
  kTokIdentifier = 4,
  kTokEquals = 5,
  kTokAmpersand = 6,
  kTokHash = 7,
  kTokLabel = 8,
  kTokDollar = 9,
  kTokLess = 20,
  kTokGreater = 22,
  kTokOpenParen = 30,
  kTokCloseParen = 31,
  kTokPlus = 40,
  kTokMinus = 41,
  kTokText = 50,
  kTokStatementEnd = 60,
  kTokPercent = 64,
  kTokSlash = 65,
  kTokStar = 66,
  kTokExclamation = 68,
  kTokComment = 70,
  kTokBlank = 71,
  kTokApostrophe = 73,
  kTokAt = 74,
  kTokIllegal = 4096,
  kTokOther = 0xFFFF,
};

// Returns the kind for a single-character symbol, or 0 for any other byte. The caller tests the
// result as a condition, so 0 means no symbol; newline shares the value 0 but is handled before
// this is reached.
int SymbolKind(int c) {
  switch (c) {
    case '!':
      return kTokExclamation;
    case '#':
      return kTokHash;
    case '$':
      return kTokDollar;
    case '%':
      return kTokPercent;
    case '&':
      return kTokAmpersand;
    case '\'':
      return kTokApostrophe;
    case '(':
      return kTokOpenParen;
    case ')':
      return kTokCloseParen;
    case '*':
      return kTokStar;
    case '+':
      return kTokPlus;
    case ',':
      return kTokComma;
    case '-':
      return kTokMinus;
    case '/':
      return kTokSlash;
    case '<':
      return kTokLess;
    case '=':
      return kTokEquals;
    case '>':
      return kTokGreater;
    case '@':
      return kTokAt;
  }
  return 0;
}

bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsWordChar(int c) { return IsAsciiLetter(c) || IsDigit(c) || c == '-' || c == '_'; }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsHalfWidthKana(int c) { return c >= 0xA1 && c <= 0xDF; }
// The c >= 0 test keeps the end-of-input value -1 from being cast to a byte and tested as one;
// IsTrail does the same.
bool IsLead(int c) { return c >= 0 && platform::IsSjisLeadByte(static_cast<uint8_t>(c)); }
bool IsTrail(int c) { return c >= 0 && platform::IsSjisTrailByte(static_cast<uint8_t>(c)); }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Index just after the last '\' or '/' of a Shift-JIS path (0 when none);
// the second byte of a two-byte character never counts.
size_t FolderEnd(std::string_view path) {
  // Example: "dir\sub/file.txt" gives 8, the index just after '/'. Skipping the byte after a lead
  // byte matters because '\' can occur as the second byte of a Shift-JIS character.
  size_t end = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(path[i]);
    if (platform::IsSjisLeadByte(c) && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == '/') {
      end = i + 1;
    }
  }
  return end;
}

// The file name without folders and without anything from its first '.'.
std::string BaseName(std::string_view path) {
  // Example: "scen\ch01.part.txt" gives "ch01"; everything from the first dot on is cut, not only
  // the extension.
  std::string_view name = path.substr(FolderEnd(path));
  size_t dot = name.find('.');
  return std::string(name.substr(0, dot));
}

std::string Sjis(std::string_view utf8) {
  auto converted = platform::Utf8ToSjis(utf8);
  // When conversion fails, the UTF-8 bytes are returned unchanged.
  return converted ? *converted : std::string(utf8);
}

// Messages of the compiler, in the game's words.
constexpr const char* kMsgTokenOverflow = "特定文字列がバッファをあふれました。";
constexpr const char* kMsgStringNewline = "ダブルコォーテーションが改行を跨ぎました。";
constexpr const char* kMsgBrokenDoubleByte = "２バイト文字列が不正中断されている可能性があります。";
constexpr const char* kMsgUnknownMacro = "指定にないマクロです。";
constexpr const char* kMsgGototextArgs = "&gototest文の引数が２つ以上指定されています。";
constexpr const char* kMsgIllegal = "処理できない不正な記号または文字が使用されています。[%s]";
constexpr const char* kMsgNoFile = "ファイルが存在しません。[%s]";
constexpr const char* kMsgLabelCollision = "ラベル名が衝突しました。\n";
constexpr const char* kMsgNoLabel = "重複ラベル名のため、登録できなかったラベルの可能性があります。";
constexpr const char* kMsgAfterAnd = "Ａｎｄのあとの文字が不正です。";
constexpr const char* kMsgNoCommand = "コマンドが見つかりませんでした。";
constexpr const char* kMsgBadExpression = "parameter文の式が不正です。";
constexpr const char* kMsgNoExpression = "parameter文に引数がありません。";
constexpr const char* kMsgNoTarget = "goto分またはgototext分に引数がありません。";
constexpr const char* kMsgJumpSyntax = "Jump文の文法に間違いがあります。";
constexpr const char* kMsgJumpUnclosed = "Jump文を閉じる前に改行またはファイル終端があります。";
constexpr const char* kMsgVoice = "声の指定が間違っている可能性があります。";
constexpr const char* kMsgTagUnclosed = "<TAG>文を閉じる前に改行またはファイル終端があります。";
constexpr const char* kMsgTagUnknown = "タグを識別できません。[%s]";
constexpr const char* kMsgTagOneWord = "タグの指定として引数が一つなのはありえないか、タグが間違っています。";
constexpr const char* kMsgTagClosing = "終端タグのコマンドが間違っています。";
constexpr const char* kMsgTagTwoWords = "タグの指定として引数が二つなのはありえないか、タグが間違っています。";
constexpr const char* kMsgTagThreeWords = "タグの指定として引数が三つなのはありえないか、タグが間違っています。";
constexpr const char* kMsgTagTooMany = "タグの仕様にない指定をしています。[%s]";
constexpr const char* kMsgAnalysedOverflow =
    "重大なエラーです。\nプログラマに必ず告げてください。\n[CScenarioCompile::CharAnalyze : "
    "シナリオソースコードバッファがあふれました。]";
constexpr const char* kMsgCodeOverflow =
    "重大なエラーです。\nプログラマに必ず告げてください。\n[CScenarioCompile::CodeGenerate : "
    "シナリオコードバッファがあふれました。]";
constexpr const char* kCaptionFatal = "致命的なエラーです。";
constexpr const char* kMsgSceneFolder =
    "シーン書き出しようのフォルダがない可能性があります。\n[.\\Scenario\\Scene]フォルダを確認してください。";
constexpr const char* kMsgNoLog = "致命的なエラーと処理されます。\n必ずプログラマに伝えてください。";
constexpr const char* kMsgCompileErrors = "CScenarioCompile::Compile : コンパイル中にエラーが発生しています。";
constexpr const char* kCaptionCompileErrors = "正常に動作するとは限りません。";

}  // namespace

// The whole compiler runs on one state per call. A single tokenizer reads the source files in pass
// 1 and then the analysed text in pass 2, and the two passes are linked only through `analysed`.
// The destructor closes any scene or log file still open.
struct CScenarioCompile::CompilerState {
  explicit CompilerState(CScenarioCompile& image) : self(image) {}
  ~CompilerState() {
    if (sceneFile) std::fclose(sceneFile);
    if (errorLog) std::fclose(errorLog);
  }

  CScenarioCompile& self;

  // --- input and tokens ---
  std::vector<uint8_t> source;  // pass 1: the open source file
  // in, inSize and inPos are the bytes the tokenizer reads, pointing into `source` or `analysed`;
  // that buffer must not change while it is being read.
  const uint8_t* in = nullptr;
  size_t inSize = 0;
  size_t inPos = 0;
  // Set for pass 2: a label token then leaves out its ':', because pass 1 already wrote labels
  // back with it.
  bool readFromText = false;
  int currentChar = -1;
  // Set by a CR newline token so that an LF right after it does not count a second line.
  bool lastWasCR = false;
  std::string tokenText;
  int tokenKind = kTokEnd;
  // With this set, the next NextToken returns the current token again; only one token can be
  // pushed back.
  bool pushedBack = false;

  std::string sourceFolder;
  std::string currentFile;
  bool hasFile = false;
  int lineNumber = 0;
  int tokenLine = 0;  // lineNumber where the current token began
  FILE* errorLog = nullptr;

  // Keyword maps opcodes by upper-cased keyword; the ints are allocated by BuildKeywords and
  // handed to the map.
  CNameMap<int32_t> keywords{1024, true};
  CNameMap<std::string> macros{1024, true};

  // --- pass 1 ---
  std::string analysed;
  // Once set, Emit drops all further text and CharAnalyze stops.
  bool analysedFull = false;
  // The "file@label" in force at this point of pass 1; it names the exported scene file.
  std::string currentLabel;
  FILE* sceneFile = nullptr;
  // Base names queued by GOTOTEXT. filesRead holds the full paths already opened, so each file is
  // read at most once.
  std::deque<std::string> filesToRead;
  CNameMap<bool> filesRead{128, false};

  // --- pass 2 ---
  std::vector<uint8_t> code;
  bool codeFull = false;
  // The label that receives message starts. It is null before the first label and after a
  // colliding one, so message ends are then reported.
  ScenarioLabel* label = nullptr;
  // textPending means text has been written since the last message end. breakPending means the
  // last newline already wrote a line break, so the next newline ends the message.
  bool textPending = false;
  bool breakPending = false;

  // --- errors ---
  // Errors name the line where the current token began (or `line`).
  void ReportError(std::string_view utf8Message, std::string_view sjisArgument = {}, int line = -1) {
    std::string message = Sjis(utf8Message);
    size_t at = message.find("%s");
    // Only the first "%s" is replaced. Example: "[%s]" with argument "x" gives "[x]", which is
    // then cut to 511 bytes.
    if (at != std::string::npos) message.replace(at, 2, sjisArgument);
    if (message.size() > 511) message.resize(511);
    std::string text;
    // In pass 2, currentFile comes from the file markers while sourceFolder keeps the main file's
    // folder. The error therefore names the source file and its own line.
    if (hasFile) {
      text = sourceFolder + currentFile + ".txt(" + std::to_string(line >= 0 ? line : tokenLine) +
             ") : Error : " + message;
    } else {
      text = Sjis("ファイルが存在しません : ") + message;
    }
    if (errorLog) std::fprintf(errorLog, "%s\n", text.c_str());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    self.errors_.push_back(text);
    ++self.errorCount_;
  }

  // --- reading ---
  void SetInput(const uint8_t* data, size_t size) {
    in = data;
    inSize = size;
    inPos = 0;
    pushedBack = false;
    lastWasCR = false;
    // Loads the first byte into currentChar, the one byte of look-ahead that every reader works
    // from.
    Advance();
  }
  void Advance() { currentChar = inPos < inSize ? in[inPos++] : -1; }
  int Peek() const { return inPos < inSize ? in[inPos] : -1; }

  void Append(std::string& text, int c, bool& overflow) {
    // Tokens stop growing at kMaxTokenLength (497) bytes; the rest of the token is consumed but
    // dropped, and NextToken reports the overflow once.
    if (text.size() < kMaxTokenLength) {
      text.push_back(static_cast<char>(c));
    } else {
      overflow = true;
    }
  }

  // Reads one token into tokenText / tokenKind.
  void NextToken() {
    if (pushedBack) {
      pushedBack = false;
      return;
    }
    tokenText.clear();
    tokenLine = lineNumber;
    bool overflow = false;
    int c = currentChar;
    bool wasCR = lastWasCR;
    lastWasCR = false;
    if (c == -1) {
      tokenKind = kTokEnd;
    } else if (IsAsciiLetter(c) || c == '_' || IsDigit(c)) {
      // A word stays a number only if it starts with a digit and every later byte is a hex digit.
      // "1f" is a number, while "1g", "1-2" and "abc" are identifiers.
      bool number = IsDigit(c);
      while (IsWordChar(currentChar)) {
        if (!IsHexDigit(currentChar)) number = number && IsDigit(currentChar);
        Append(tokenText, currentChar, overflow);
        Advance();
      }
      tokenKind = number ? kTokNumber : kTokIdentifier;
      // Only an identifier directly followed by ':' becomes a label; a number followed by ':' does
      // not.
      if (tokenKind == kTokIdentifier && currentChar == ':') {
        tokenKind = kTokLabel;
        if (!readFromText) Append(tokenText, ':', overflow);
        Advance();
      }
    } else if (c == ' ' || c == '\t') {
      while (currentChar == ' ' || currentChar == '\t') {
        Append(tokenText, currentChar, overflow);
        Advance();
      }
      tokenKind = kTokBlank;
    } else if (c == '\r' || c == '\n') {
      // A CR LF pair is one line.
      if (c == '\r') {
        lastWasCR = true;
        ++lineNumber;
      } else {
        tokenText = "\n";
        if (!wasCR) ++lineNumber;
      }
      tokenKind = kTokNewline;
      Advance();
    } else if (c == '"') {
      ReadString(overflow);
    } else if (IsLead(c) || IsHalfWidthKana(c)) {
      // A text run takes half-width kana bytes (0xA1–0xDF, one byte each) and lead/trail pairs; a
      // lead byte without a valid trail ends the run.
      while (true) {
        if (IsHalfWidthKana(currentChar)) {
          Append(tokenText, currentChar, overflow);
          Advance();
        } else if (IsLead(currentChar) && IsTrail(Peek())) {
          Append(tokenText, currentChar, overflow);
          Advance();
          Append(tokenText, currentChar, overflow);
          Advance();
        } else {
          break;
        }
      }
      if (tokenText.empty()) {  // a lead byte without its second byte
        tokenText.push_back(static_cast<char>(c));
        Advance();
        tokenKind = kTokOther;
      } else {
        tokenKind = kTokText;
      }
    } else if (c == ';') {
      // The ';' and everything up to the line end become one statement-end token, so the rest of
      // the line after a ';' is never tokenized.
      while (currentChar != -1 && currentChar != '\r' && currentChar != '\n') {
        Append(tokenText, currentChar, overflow);
        Advance();
      }
      tokenKind = kTokStatementEnd;
    } else if (c == '/' && Peek() == '/') {
      Advance();
      Advance();
      tokenKind = kTokComment;
    } else if (int symbol = SymbolKind(c)) {
      tokenText.push_back(static_cast<char>(c));
      Advance();
      tokenKind = symbol;
    } else if (c < 0x20 || c == 0x7F || (c < 0x80 && std::strchr(".:?[\\]^`{|}~", c))) {
      tokenText.push_back(static_cast<char>(c));
      Advance();
      tokenKind = kTokIllegal;
    } else {
      tokenText.push_back(static_cast<char>(c));
      Advance();
      tokenKind = kTokOther;
    }
    if (overflow) ReportError(kMsgTokenOverflow);
  }

  // The token text leaves out the quotes. It ends at the closing quote, silently at end of input,
  // at a line break (reported and left unread so the newline token still follows), or after a lead
  // byte with no trail (reported).
  void ReadString(bool& overflow) {
    tokenKind = kTokString;
    Advance();  // the opening quote
    while (true) {
      int c = currentChar;
      if (c == -1) break;
      if (c == '"') {
        Advance();
        break;
      }
      if (c == '\r' || c == '\n') {
        ReportError(kMsgStringNewline);
        break;
      }
      // A backslash is kept together with the byte after it, so \" does not end the string. A lead
      // byte after it is left for the next step, which then reads it as a pair.
      if (c == '\\') {
        Append(tokenText, c, overflow);
        Advance();
        if (currentChar != -1 && currentChar != '\r' && currentChar != '\n' && !IsLead(currentChar)) {
          Append(tokenText, currentChar, overflow);
          Advance();
        }
        continue;
      }
      if (IsLead(c)) {
        if (!IsTrail(Peek())) {
          Append(tokenText, c, overflow);
          Advance();
          ReportError(kMsgBrokenDoubleByte);
          break;
        }
        Append(tokenText, c, overflow);
        Advance();
      }
      // Copies either a single byte or the trail byte of the pair started just above.
      Append(tokenText, currentChar, overflow);
      Advance();
    }
  }

  void PushBack() { pushedBack = true; }

  // --- tables ---
  void BuildKeywords() {
    // Each keyword's opcode is kFirstOpcode plus its index in kScenarioKeywords.
    for (int i = 0; i < kKeywordCount; ++i) keywords.Insert(kScenarioKeywords[i], new int32_t(kFirstOpcode + i));
  }
  // The opcode of a word (upper-cased first), or 0.
  int32_t Keyword(std::string_view word) const {
    const int32_t* opcode = keywords.Find(Upper(word));
    return opcode ? *opcode : 0;
  }

  void BuildMacros() {
    // The three built-in macros are inserted first. ReadMacroFile keeps a value only if its Insert
    // succeeds, so macro.txt cannot replace them.
    macros.Insert("e", new std::string("<br>"));
    macros.Insert("p", new std::string("<p>"));
    macros.Insert("k", new std::string("<k>"));
    CResourceStream stream;
    std::vector<uint8_t> bytes;
    // macro.txt is read from the main source's folder; if it is missing or unreadable, only the
    // built-ins apply and no error is reported.
    if (!stream.Open(sourceFolder + "macro.txt", "rt") || !stream.ReadRest(bytes)) return;
    if (self.utf8Sources_) ConvertUtf8(bytes);
    ReadMacroFile(bytes);
  }

  // The macro file has a small tokenizer of its own: words, numbers, blank
  // runs, newline runs, ';' runs and '='; every other byte stands alone.
  struct MacroToken {
    int kind;
    std::string text;
  };
  // Unlike NextToken, a digit run here is always a number, a run of line ends merges into one
  // newline token with no text, and ';' runs are one token.
  static std::vector<MacroToken> MacroTokens(const std::vector<uint8_t>& bytes) {
    std::vector<MacroToken> tokens;
    size_t i = 0, n = bytes.size();
    auto run = [&](auto pred) {
      size_t start = i;
      while (i < n && pred(bytes[i])) ++i;
      return std::string(reinterpret_cast<const char*>(bytes.data() + start), i - start);
    };
    while (i < n) {
      int c = bytes[i];
      if (IsAsciiLetter(c) || c == '_') {
        std::string word = run([](int b) { return IsWordChar(b); });
        if (i < n && bytes[i] == ':') {
          ++i;
          tokens.push_back({kTokLabel, word + ":"});
        } else {
          tokens.push_back({kTokIdentifier, word});
        }
      } else if (IsDigit(c)) {
        tokens.push_back({kTokNumber, run([](int b) { return IsWordChar(b); })});
      } else if (c == ' ' || c == '\t') {
        tokens.push_back({kTokBlank, run([](int b) { return b == ' ' || b == '\t'; })});
      } else if (c == '\r' || c == '\n') {
        run([](int b) { return b == '\r' || b == '\n'; });
        tokens.push_back({kTokNewline, ""});
      } else if (c == ';') {
        tokens.push_back({kTokStatementEnd, run([](int b) { return b == ';'; })});
      } else {
        tokens.push_back({c == '=' ? kTokEquals : kTokOther, std::string(1, static_cast<char>(c))});
        ++i;
      }
    }
    return tokens;
  }

  // Accepts "MACRO name = text" and "ALIAS name = text", each up to the line end, and "MACROLINE
  // name = text =", which may span lines up to a second '='. Example: "macro hero = Taro" stores "
  // Taro" under "hero", keeping the blank after '='.
  void ReadMacroFile(const std::vector<uint8_t>& bytes) {
    std::vector<MacroToken> tokens = MacroTokens(bytes);
    size_t i = 0, n = tokens.size();
    while (i < n) {
      const MacroToken& t = tokens[i];
      // ';' comments out the rest of the line, up to its newline token.
      if (t.kind == kTokStatementEnd) {  // a comment to the end of the line
        while (i < n && tokens[i].kind != kTokNewline) ++i;
        continue;
      }
      std::string word = Upper(t.text);
      if (t.kind != kTokIdentifier || (word != "MACRO" && word != "ALIAS" && word != "MACROLINE")) {
        ++i;
        continue;
      }
      bool line = word == "MACROLINE";
      ++i;
      while (i < n && tokens[i].kind != kTokIdentifier) ++i;
      // A definition cut off by the end of the file ends reading; nothing more is defined.
      if (i == n) break;
      std::string name = tokens[i].text.substr(0, 255);
      while (i < n && tokens[i].kind != kTokEquals) ++i;
      if (i == n) break;
      ++i;
      std::string replacement;
      if (line) {
        // Newline tokens have no text, so the line breaks inside a MACROLINE replacement are
        // dropped.
        for (; i < n && tokens[i].kind != kTokEquals; ++i) replacement += tokens[i].text;
        if (i < n) ++i;  // the closing '='
      } else {
        for (; i < n && tokens[i].kind != kTokNewline; ++i) replacement += tokens[i].text;
      }
      auto value = std::make_unique<std::string>(std::move(replacement));
      // The map takes ownership only when Insert succeeds; a value for a name already present is
      // freed here.
      if (macros.Insert(name, value.get())) value.release();
    }
  }

  void ConvertUtf8(std::vector<uint8_t>& bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A UTF-8 byte order mark is skipped. If conversion fails, the error is reported and the bytes
    // are left as they were.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    auto converted = platform::Utf8ToSjis(text);
    if (!converted) {
      ReportError("UTF-8 として読めない文字があります。");
      return;
    }
    bytes.assign(converted->begin(), converted->end());
  }

  // --- pass 1 ---
  // Opens a source file (plain or pipe path) and writes its start lines.
  bool OpenSource(const std::string& path) {
    CResourceStream stream;
    std::vector<uint8_t> bytes;
    if (!stream.Open(path, "rt") || !stream.ReadRest(bytes)) return false;
    source = std::move(bytes);
    currentFile = BaseName(path);
    // The file's implicit label: a scene that begins before the first
    // written label is named after the file, not after a label of the file
    // before (or nothing at all).
    currentLabel = currentFile + "@" + currentFile;
    hasFile = true;
    lineNumber = 1;
    if (self.utf8Sources_) ConvertUtf8(source);
    // Every file's analysed text starts with its label line and the "'file;" marker. Pass 2 reads
    // the marker to set currentFile and resets lineNumber to 0, and the marker's line end brings
    // it to 1, so pass-2 line numbers match the source lines.
    Emit(currentFile + ":\n");
    Emit("'" + currentFile + ";\n");
    SetInput(source.data(), source.size());
    return true;
  }

  void Emit(std::string_view text) {
    if (analysedFull) return;
    // Each piece is either appended whole or dropped. On the first overflow the alert is shown
    // once, and every later Emit returns at once.
    if (analysed.size() + text.size() > static_cast<size_t>(kAnalysedCapacity)) {
      analysedFull = true;
      ShowScenarioAlert(Sjis(kMsgAnalysedOverflow), Sjis(kCaptionFatal));
      ReportError(kMsgAnalysedOverflow);
      return;
    }
    analysed.append(text);
    // The scene file gets the analysed text, with macros already expanded, not the raw source.
    if (sceneFile) std::fwrite(text.data(), 1, text.size(), sceneFile);
  }

  // Writes the current token back as it stood in the source.
  void EmitToken() {
    switch (tokenKind) {
      case kTokString:
        Emit("\"" + tokenText + "\"");
        break;
      case kTokComment:
        Emit("//");
        break;
      case kTokEnd:
        break;
      default:
        Emit(tokenText);  // a CR newline has no text: line ends become LF only
    }
  }

  std::string MacroText(const std::string& name) {
    const std::string* text = macros.Find(name);
    return text ? *text : std::string();
  }

  void CharAnalyze() {
    while (!analysedFull) {
      NextToken();
      switch (tokenKind) {
        case kTokEnd:
          // EndOfFile either opens the next queued file, so reading goes on from its first byte,
          // or ends pass 1.
          if (!EndOfFile()) return;
          continue;
        case kTokIdentifier:
          // Macro text is emitted as it stands and is not tokenized again in this pass; pass 2
          // does not expand macros either, so macros inside a macro stay unexpanded.
          if (const std::string* text = macros.Find(tokenText)) {
            Emit(*text);
          } else {
            EmitToken();
          }
          break;
        case kTokDollar:
        // "$name" or "@name" must name a macro, and the '$' or '@' itself is never emitted. An
        // unknown name is reported and dropped, but a line end in its place is pushed back so the
        // line still ends in the output.
        case kTokAt: {
          NextToken();
          if (const std::string* text = macros.Find(tokenText)) {
            Emit(*text);
          } else {
            ReportError(kMsgUnknownMacro);
            if (tokenKind == kTokNewline || tokenKind == kTokEnd) PushBack();
          }
          break;
        }
        case kTokLabel:
          // Pass-1 label text still ends with ':'. Example: "start:" in file ch01 sets
          // currentLabel to "ch01@start".
          currentLabel = currentFile + "@" + tokenText.substr(0, tokenText.size() - 1);
          EmitToken();
          break;
        case kTokAmpersand:
          EmitToken();
          // The '&' has been emitted first, so the command keeps its form in the analysed text.
          AnalyseCommand();
          break;
        case kTokComment:
          // The comment's text is dropped. Its line end is pushed back and emitted by the main
          // loop, so lines in the analysed text stay aligned with the source.
          do NextToken();
          while (tokenKind != kTokNewline && tokenKind != kTokEnd);
          PushBack();
          break;
        case kTokIllegal:
          ReportError(kMsgIllegal, tokenText);
          EmitToken();
          break;
        default:
          EmitToken();
      }
    }
  }

  // After '&': keywords with a form of their own in this pass.
  void AnalyseCommand() {
    NextToken();
    // Anything but a keyword after '&' goes back to the main loop unchanged.
    if (tokenKind != kTokIdentifier) {
      PushBack();
      return;
    }
    std::string keyword = Upper(tokenText);
    if (keyword == "PARAMATER" || keyword == "PARAMATAR" || keyword == "PARAMETER") {
      EmitToken();
      for (NextToken(); tokenKind != kTokNewline && tokenKind != kTokEnd; NextToken()) {
        // Each identifier of a parameter statement is recorded as a variable name, as written and
        // with duplicates kept; numbers and operators are not.
        if (tokenKind == kTokIdentifier) self.variableNames.push_back(tokenText);
        EmitToken();
      }
      PushBack();
    } else if (keyword == "GOTO" || keyword == "JUMP" || keyword == "GOTOTEXT") {
      bool gototext = keyword == "GOTOTEXT";
      int identifiers = 0;
      EmitToken();
      for (NextToken(); !EndsStatement(keyword == "JUMP"); NextToken()) {
        // GOTOTEXT takes a file name: the first identifier is queued as a file to read, and any
        // later identifier is reported. GOTO and JUMP queue nothing.
        if (gototext && tokenKind == kTokIdentifier) {
          if (++identifiers == 1) {
            filesToRead.push_back(tokenText.substr(0, tokenText.find('@')));
          } else {
            ReportError(kMsgGototextArgs);
          }
        }
        EmitToken();
      }
      PushBack();
    } else if (keyword == "SCENE_BEGIN") {
      if (!self.exportFolder_.empty()) {
        if (sceneFile) std::fclose(sceneFile);
        // The scene file is named after the current label, converted to UTF-8 for the file system;
        // a scene still open is closed first. Emit then mirrors everything from this keyword on
        // into it.
        std::string path = self.exportFolder_ + "/" + platform::SjisToUtf8(currentLabel) + ".txt";
        sceneFile = std::fopen(path.c_str(), "w");
        if (!sceneFile) ShowScenarioAlert(Sjis(kMsgSceneFolder), "");
      }
      EmitRestOfLine();
    } else if (keyword == "SCENE_END") {
      if (sceneFile) {
        // The statement's '&' has already gone into the file before it is closed here, so the file
        // ends with "&end ;", the same as when a source file ends inside a scene.
        std::fputs("end ;", sceneFile);
        std::fclose(sceneFile);
        sceneFile = nullptr;
      }
      EmitRestOfLine();
    } else {
      EmitToken();
    }
  }

  // GOTO and GOTOTEXT statements end at ';' or the line end; a JUMP looks
  // for its '(' list across lines, so only ';' or the end stops it.
  bool EndsStatement(bool jump) const {
    if (tokenKind == kTokEnd || tokenKind == kTokStatementEnd) return true;
    return !jump && tokenKind == kTokNewline;
  }

  void EmitRestOfLine() {
    EmitToken();
    for (NextToken(); tokenKind != kTokNewline && tokenKind != kTokEnd; NextToken()) EmitToken();
    PushBack();
  }

  // Closes the file that just ended and opens the next one to read; false
  // when pass 1 is over.
  bool EndOfFile() {
    // Each file's analysed text ends with "&end;" and the "';" marker, which clears the file name
    // in pass 2, so the next file's first label line is named "file@file". A queued file that
    // cannot be opened is reported and ends pass 1; nothing queued after it is read.
    if (sceneFile) {
      std::fputs("&end ;", sceneFile);
      std::fclose(sceneFile);
      sceneFile = nullptr;
    }
    Emit("\n&end;\n");
    Emit("';\n");
    while (!filesToRead.empty() && !analysedFull) {
      std::string path = sourceFolder + filesToRead.front() + ".txt";
      filesToRead.pop_front();
      // Paths are compared in the form sourceFolder + name + ".txt"; Start marks the main file in
      // the same form.
      if (filesRead.Contains(path)) continue;
      filesRead.Insert(path, nullptr);
      if (!OpenSource(path)) {
        ReportError(kMsgNoFile, path);
        return false;
      }
      return true;
    }
    return false;
  }

  // --- pass 2 ---
  int32_t OutputPosition() const { return static_cast<int32_t>(code.size()); }

  bool WriteRecord(int32_t type, std::string_view data) {
    if (codeFull) return false;
    // Each record takes 8 header bytes plus its data, so an empty record is 8 bytes. A record that
    // would pass kCodeCapacity is not written, the alert is shown once, and every later write is
    // refused.
    if (code.size() + 8 + data.size() > static_cast<size_t>(kCodeCapacity)) {
      codeFull = true;
      ShowScenarioAlert(Sjis(kMsgCodeOverflow), Sjis(kCaptionFatal));
      ReportError(kMsgCodeOverflow);
      return false;
    }
    for (int32_t v : {type, static_cast<int32_t>(data.size())}) {
      platform::PutField(code, static_cast<uint32_t>(v), 4);
    }
    code.insert(code.end(), data.begin(), data.end());
    return true;
  }

  void EndOfMessage() {
    WriteRecord(kRecordEndOfMessage, "");
    if (label) {
      // The start recorded is the offset just after the end-of-message record, where the label's
      // next message begins.
      self.AddMessageStart(*label, OutputPosition());
    } else {
      ReportError(kMsgNoLabel);
    }
  }

  std::string FullTarget(const std::string& target) const {
    // A bare label name gets the current file in front: "start" in ch01 becomes "ch01@start". A
    // target already joined with '@' is kept as it is.
    if (hasFile && target.find('@') == std::string::npos) return currentFile + "@" + target;
    return target;
  }

  // Reads identifier and '@' tokens from the current one on and joins them;
  // the token after them is pushed back.
  std::string JoinTarget() {
    std::string target;
    // Example: the tokens ch02, @ and start give "ch02@start"; a blank or any other token ends the
    // target.
    while (tokenKind == kTokIdentifier || tokenKind == kTokAt || tokenKind == kTokNumber) {
      target += tokenText;
      NextToken();
    }
    PushBack();
    return target;
  }

  void CodeGenerate() {
    code.clear();
    while (true) {
      NextToken();
      switch (tokenKind) {
        case kTokEnd:
          return;
        case kTokNewline:
          // The first newline after text writes a line break and sets breakPending. A second
          // newline straight after it, a blank line, ends the message and clears the window.
          // Example: "hello", LF, LF gives a text run, "\n", end of message and clear.
          if (textPending && breakPending) {
            EndOfMessage();
            WriteRecord(kRecordClear, "");
            textPending = false;
          } else if (textPending) {
            WriteRecord(kRecordText, "\n");
            breakPending = true;
          } else {
            // A newline with no text pending resets breakPending, so only back-to-back newlines
            // after text end a message.
            breakPending = false;
          }
          break;
        case kTokText:
        case kTokString:
          // A quoted string's contents are written with their backslash escapes as they stood in
          // the source.
          WriteRecord(tokenKind == kTokText ? kRecordTextRun : kRecordText, tokenText);
          textPending = true;
          breakPending = false;
          break;
        case kTokHash:
          NextToken();
          // A '#' alone at the end of a line writes nothing, and the line end is pushed back.
          if (tokenKind == kTokNewline || tokenKind == kTokEnd) {
            PushBack();
          } else {
            WriteRecord(kRecordSpeaker, tokenText);
          }
          break;
        case kTokLabel:
          DefineLabel(tokenText);
          break;
        case kTokApostrophe:
          // An apostrophe with no name after it, as in the end marker "';", clears the file, so
          // later label names and errors have none.
          hasFile = false;
          currentFile.clear();
          NextToken();
          if (tokenKind == kTokIdentifier) {
            currentFile = tokenText;
            hasFile = true;
            // Set to 0 because the marker's own line end counts the first source line.
            lineNumber = 0;
          } else {
            PushBack();
          }
          break;
        case kTokOpenParen:
          Voices();
          break;
        case kTokLess:
          Tag();
          break;
        case kTokAmpersand:
          Command();
          break;
        case kTokIllegal:
          ReportError(kMsgIllegal, tokenText);
          break;
        default:
          break;  // ASCII words, numbers, blanks and symbols produce nothing
      }
    }
  }

  void DefineLabel(const std::string& name) {
    // Inside a file, "start" becomes "ch01@start". A file's own first label line comes before its
    // marker, when no file is set, so "ch01" becomes "ch01@ch01". Names are cut to 63 bytes.
    std::string full = hasFile ? currentFile + "@" + name : name + "@" + name;
    if (full.size() > kMaxLabelNameLength) full.resize(kMaxLabelNameLength);
    const int32_t offset = OutputPosition();
    WriteRecord(kRecordLabel, full);
    // The label record stays in the code even when its name collides; the null label then makes
    // message ends in this section report until the next label.
    label = self.AddLabel(full, offset);
    if (label) {
      self.AddMessageStart(*label, OutputPosition());
    } else {
      ReportError(kMsgLabelCollision);
    }
  }

  void Voices() {
    // Each identifier between '(' and ')' becomes one VOICE record; any other token is reported
    // and the scan goes on.
    for (NextToken(); tokenKind != kTokCloseParen; NextToken()) {
      // A list left open ends at its line end, reported once.
      if (tokenKind == kTokEnd || tokenKind == kTokNewline) {
        ReportError(kMsgVoice);
        PushBack();
        return;
      }
      if (tokenKind == kTokIdentifier) {
        WriteRecord(kFirstOpcode + 62, tokenText);  // VOICE
      } else {
        ReportError(kMsgVoice);
      }
    }
  }

  void Command() {
    NextToken();
    if (tokenKind != kTokIdentifier) {
      ReportError(kMsgAfterAnd);
      if (tokenKind == kTokNewline || tokenKind == kTokEnd) PushBack();
      return;
    }
    std::string keyword = Upper(tokenText);
    int32_t opcode = Keyword(keyword);
    if (!opcode) {
      ReportError(kMsgNoCommand);
      return;
    }
    // A command cancels pending text, so the newline after it writes no line break.
    textPending = false;
    if (keyword == "IF" || keyword == "PARAMATER" || keyword == "PARAMATAR" || keyword == "PARAMETER") {
      // For IF, the expression stops at THEN.
      Expression(opcode, keyword == "IF");
    } else if (keyword == "GOTO" || keyword == "GOTOTEXT") {
      Goto(opcode, keyword == "GOTOTEXT");
    } else if (keyword == "JUMP") {
      Jump(opcode);
    } else {
      Arguments(opcode);
    }
  }

  // Each item is a kind and up to 31 bytes of text. An '=' after an operator joins with it, even
  // across blanks, since blanks add no item. Example: "a + = 1" gives Variable "a", AddAssign "+="
  // and Number "1". A lone '&' is dropped.
  void Expression(int32_t opcode, bool condition) {
    std::vector<std::pair<int32_t, std::string>> items;
    for (NextToken(); tokenKind != kTokStatementEnd && tokenKind != kTokNewline && tokenKind != kTokEnd; NextToken()) {
      if (condition && tokenKind == kTokIdentifier && Upper(tokenText) == "THEN") break;
      int32_t kind = -1;
      switch (tokenKind) {
        case kTokIdentifier:
          kind = kExprVariable;
          break;
        case kTokNumber:
          kind = kExprNumber;
          break;
        case kTokPlus:
          kind = kExprAdd;
          break;
        case kTokMinus:
          kind = kExprSub;
          break;
        case kTokSlash:
          kind = kExprDiv;
          break;
        case kTokStar:
          kind = kExprMul;
          break;
        case kTokPercent:
          kind = kExprMod;
          break;
        case kTokLess:
          kind = kExprLess;
          break;
        case kTokGreater:
          kind = kExprGreater;
          break;
        case kTokExclamation:
          kind = kExprNot;
          break;
        case kTokAmpersand:
          NextToken();
          if (tokenKind == kTokAmpersand) {
            kind = kExprAnd;
            tokenText = "&&";
          } else {
            PushBack();
          }
          break;
        case kTokEquals:
          if (!items.empty()) {
            static const std::pair<int32_t, int32_t> kJoins[] = {
                {kExprAdd, kExprAddAssign},        {kExprSub, kExprSubAssign}, {kExprDiv, kExprDivAssign},
                {kExprMul, kExprMulAssign},        {kExprMod, kExprModAssign}, {kExprLess, kExprLessEqual},
                {kExprGreater, kExprGreaterEqual}, {kExprAssign, kExprEqual},  {kExprNot, kExprNotEqual}};
            bool joined = false;
            for (const auto& [before, after] : kJoins) {
              if (items.back().first == before) {
                items.back() = {after, items.back().second + "="};
                joined = true;
                break;
              }
            }
            if (joined) continue;
          }
          kind = kExprAssign;
          break;
      }
      if (kind < 0) continue;
      bool op = kind == kExprLess || kind == kExprGreater || kind == kExprAdd || kind == kExprSub || kind == kExprMod ||
                kind == kExprDiv || kind == kExprMul;
      // An arithmetic or comparison operator right after "&&" is reported but still kept.
      if (op && !items.empty() && items.back().first == kExprAnd) ReportError(kMsgBadExpression);
      items.push_back({kind, tokenText.substr(0, 31)});
    }
    // A line end is pushed back for the newline handling of the main loop; a ';' is consumed here.
    if (tokenKind == kTokNewline || tokenKind == kTokEnd) PushBack();
    if (items.empty()) {
      ReportError(kMsgNoExpression);
      return;
    }
    std::string data;
    for (const auto& [kind, text] : items) {
      // Each item is kExpressionItemSize bytes, zero-filled: a 4-byte little-endian kind, then the
      // text padded with NULs. The 31-byte cut above fits only if kExpressionItemSize is at least
      // 35.
      char item[kExpressionItemSize] = {};
      platform::StoreLe32(reinterpret_cast<uint8_t*>(item), static_cast<uint32_t>(kind));
      std::memcpy(item + 4, text.data(), text.size());
      data.append(item, sizeof item);
    }
    WriteRecord(opcode, data);
  }

  // Skips blanks and returns the target made of identifier and '@' tokens.
  std::string ReadTarget() {
    NextToken();
    while (tokenKind == kTokBlank) NextToken();
    return JoinTarget();
  }

  void Goto(int32_t opcode, bool gototext) {
    std::string target = ReadTarget();
    // Everything after the target up to the end of the statement is ignored.
    for (NextToken(); tokenKind != kTokStatementEnd && tokenKind != kTokNewline && tokenKind != kTokEnd; NextToken()) {
    }
    if (tokenKind == kTokNewline || tokenKind == kTokEnd) PushBack();
    if (target.empty()) {
      ReportError(kMsgNoTarget);
      return;
    }
    // A GOTOTEXT target names a file and jumps to that file's implicit label: "ch02" becomes
    // "ch02@ch02". A GOTO target goes through FullTarget.
    WriteRecord(opcode, gototext ? target + "@" + target : FullTarget(target));
  }

  void Jump(int32_t opcode) {
    int statementLine = tokenLine;
    // The '(' may come lines later; only the end of input stops the search.
    for (NextToken(); tokenKind != kTokOpenParen; NextToken()) {
      if (tokenKind == kTokEnd) {
        ReportError(kMsgJumpSyntax, {}, statementLine);
        return;
      }
    }
    // The single zero byte reserves the choice count, which is patched once the list has been
    // read.
    if (!WriteRecord(opcode, std::string(1, '\0'))) return;
    size_t countAt = code.size() - 1;
    int count = 0;
    bool captionWaiting = false;
    for (NextToken(); tokenKind != kTokCloseParen; NextToken()) {
      if (tokenKind == kTokNewline || tokenKind == kTokEnd) {
        ReportError(kMsgJumpUnclosed);
        PushBack();
        break;
      }
      // A caption is taken only when none is waiting and fewer than 127 choices are counted. A
      // target without a caption before it is read but written nothing, and a caption with no
      // target is not counted.
      if ((tokenKind == kTokText || tokenKind == kTokString) && !captionWaiting && count < 127) {
        WriteRecord(kRecordText, tokenText);
        captionWaiting = true;
      } else if (tokenKind == kTokIdentifier) {
        std::string target = JoinTarget();
        if (captionWaiting) {
          WriteRecord(kRecordChoiceTarget, FullTarget(target));
          ++count;
          captionWaiting = false;
        }
      }
    }
    // Example: ( "Yes" a "No" ch02@b ) in ch01 writes a count of 2, then Text "Yes", ChoiceTarget
    // "ch01@a", Text "No", ChoiceTarget "ch02@b". The list ends the message.
    if (!codeFull) code[countAt] = static_cast<uint8_t>(count);
    EndOfMessage();
    textPending = false;
  }

  void Arguments(int32_t opcode) {
    std::string args;
    auto append = [&](const std::string& word) {
      if (!args.empty()) args += ' ';
      args += word;
    };
    // The token right after the keyword, normally the blank that separates it, is skipped without
    // being looked at.
    NextToken();
    if (tokenKind != kTokStatementEnd && tokenKind != kTokNewline && tokenKind != kTokEnd) {
      for (NextToken(); tokenKind != kTokStatementEnd && tokenKind != kTokNewline && tokenKind != kTokEnd;
           NextToken()) {
        // Numbers, identifiers and strings are joined with single spaces, strings without their
        // quotes. Example: "&bg black 1 -2;" gives "black 1 -2". Commas and blanks are dropped.
        if (tokenKind == kTokNumber || tokenKind == kTokIdentifier || tokenKind == kTokString) {
          append(tokenText);
        } else if (tokenKind == kTokMinus) {
          NextToken();
          if (tokenKind == kTokNumber) {
            append("-" + tokenText);
          } else {
            PushBack();
          }
        }
      }
    }
    if (tokenKind == kTokNewline || tokenKind == kTokEnd) PushBack();
    WriteRecord(opcode, args);
  }

  void Tag() {
    std::vector<std::string> words;
    bool closing = false;
    for (NextToken(); tokenKind != kTokGreater; NextToken()) {
      if (tokenKind == kTokNewline || tokenKind == kTokEnd) {
        ReportError(kMsgTagUnclosed);
        PushBack();
        return;
      }
      if (tokenKind == kTokNumber || tokenKind == kTokIdentifier || tokenKind == kTokString) {
        words.push_back(tokenText);
      } else if (tokenKind == kTokHash) {
        // '#' joins with the words after it, so "#ff0000" stays one word.
        std::string word = "#";
        for (NextToken(); tokenKind == kTokNumber || tokenKind == kTokIdentifier; NextToken()) word += tokenText;
        PushBack();
        words.push_back(word);
      } else if (tokenKind == kTokSlash) {
        words.push_back("/");
        closing = true;
      }
    }
    if (words.empty()) {
      ReportError(kMsgTagUnknown, "");
      return;
    }
    // For a closing tag "</rb>" the words are "/" and "rb", so the name is the second word. A name
    // that is not in the keyword table is rejected, with the first word shown in the error.
    size_t nameIndex = closing && words[0] == "/" && words.size() > 1 ? 1 : 0;
    std::string name = Upper(words[nameIndex]);
    if (!Keyword(name)) {
      ReportError(kMsgTagUnknown, words[0]);
      return;
    }
    if (words.size() == 1) {
      if (name == "BR") {
        WriteRecord(kRecordText, "\n");
        // <br> counts as text, so the newline after it writes a line break instead of being
        // ignored.
        textPending = true;
      } else if (name == "P" || name == "K") {
        EndOfMessage();
      } else if (name != "A" && name != "V") {
        ReportError(kMsgTagOneWord);
      }
    } else if (words.size() == 2 && closing) {
      if (name == "RB" || name == "FONTSIZE" || name == "FONTCOLOR") {
        std::string lower = name == "RB" ? "rb" : name == "FONTSIZE" ? "fontsize" : "fontcolor";
        WriteRecord(kRecordText, "</" + lower + ">");
      } else {
        ReportError(kMsgTagClosing);
      }
    } else if (words.size() == 2) {
      if (name == "RB") {
        // Examples: <rb ruby> writes <RB "ruby"> and <fontsize 20> writes <FONTSIZE 20>.
        WriteRecord(kRecordText, "<" + name + " \"" + words[1] + "\">");
      } else if (name == "FONTSIZE") {
        WriteRecord(kRecordText, "<" + name + " " + words[1] + ">");
      } else {
        ReportError(kMsgTagTwoWords);
      }
    } else if (words.size() == 3) {
      if (name == "FONTCOLOR" && !closing) {
        WriteRecord(kRecordText, "<" + name + " " + words[1] + " " + words[2] + ">");
      } else {
        ReportError(kMsgTagThreeWords);
      }
    } else {
      ReportError(kMsgTagTooMany, words[0]);
    }
  }

  // --- the whole compilation ---
  bool Start(const std::string& path) {
    self.errors_.clear();
    self.errorCount_ = 0;
    if (!self.errorLogPath_.empty()) {
      // The log is opened with "wb", so each compilation starts it afresh.
      errorLog = platform::OpenGameFile(self.errorLogPath_, "wb");
      if (!errorLog) ShowScenarioAlert(Sjis(kMsgNoLog), "CScenarioCompile::Compile");
    }
    sourceFolder = path.substr(0, FolderEnd(path));
    // The image is emptied before the main file is opened, so it is empty even when Compile
    // returns false.
    self.ClearImage();
    BuildKeywords();
    BuildMacros();
    // Marks the main file as read, so a GOTOTEXT back to it does not read it again.
    filesRead.Insert(sourceFolder + BaseName(path) + ".txt", nullptr);
    analysed.reserve(1 << 16);
    return OpenSource(path);
  }
};

bool CScenarioCompile::Compile(const std::string& path) {
  CompilerState state(*this);
  if (!state.Start(path)) return false;
  state.CharAnalyze();
  // Pass 2 reads the analysed text with no file set until the first marker; the source buffer is
  // no longer needed. Labels and message starts go straight into this image during CodeGenerate,
  // while the code is built in the state and copied in afterwards.
  state.readFromText = true;
  state.hasFile = false;
  state.currentFile.clear();
  state.lineNumber = 0;
  state.source.clear();
  state.SetInput(reinterpret_cast<const uint8_t*>(state.analysed.data()), state.analysed.size());
  state.CodeGenerate();
  code.assign(state.code.begin(), state.code.end());
  state.code = {};
  codeLength = static_cast<int32_t>(code.size());
  if (errorCount_ != 0) ShowScenarioAlert(Sjis(kMsgCompileErrors), Sjis(kCaptionCompileErrors));
  // Returns true even when errors were found; callers check ErrorCount or Errors.
  return true;
}

std::string CScenarioCompile::AnalyseOnly(const std::string& path) {
  CompilerState state(*this);
  // Start empties this image too, so a call leaves it with no code or labels.
  if (!state.Start(path)) return {};
  state.CharAnalyze();
  return std::move(state.analysed);
}

}  // namespace velmora
