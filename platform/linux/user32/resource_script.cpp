// Reads a resource script: a small preprocessor (includes, defines), a tokenizer and the statement parser.
#include "resource_script.h"

#include <cctype>
#include <cstdlib>
#include <set>

#include "win_commctrl.h"

namespace vq {
namespace {

enum class TokenKind { Name, Number, String, Punct, End };

// Carries its place in the source, so that the parser can report errors by file and line after all
// includes are merged into one list.
struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // name, string contents or punctuation
  long long number = 0;
  std::string file;
  int line = 0;
};

// Thrown by the preprocessor and the parser at the first error, and turned into a ResourceError by
// ReadResourceScript.
struct Failure {
  std::string file;
  int line;
  std::string message;
};

// Turns the script and the files it includes into one token list, expanding #define'd names.
class Preprocessor {
 public:
  explicit Preprocessor(const IncludeReader& include) : include_(include) {}

  // Calls itself through directive for includes. Tokens and macros are shared by all levels, so an
  // included file's tokens land where it was included and its defines hold for the lines that
  // follow.
  void run(const std::string& file, const std::string& text) {
    // The main script is level 1, so the 17th level fails. This also stops a file that includes
    // itself.
    if (++depth_ > 16) fail(file, 1, "includes nested too deeply");
    bool inComment = false;
    int lineNumber = 0;
    size_t start = 0;
    // The last line is read even without a newline at its end, and an empty text counts as one
    // empty line. The loop ends once start has passed the size.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lineNumber++;
      size_t first = line.find_first_not_of(" \t");
      // A # inside an open block comment is plain comment text, not a directive.
      if (!inComment && first != std::string::npos && line[first] == '#')
        directive(file, lineNumber, line.substr(first + 1));
      else
        tokenize(file, lineNumber, line, inComment, tokens_);
      start = end + 1;
    }
    if (inComment) fail(file, lineNumber, "comment not closed");
    depth_--;
  }

  std::vector<Token>& tokens() { return tokens_; }

 private:
  [[noreturn]] static void fail(const std::string& file, int line, const std::string& message) {
    throw Failure{file, line, message};
  }

  // The directive's name must follow the # directly; with a space between them the name is empty
  // and is rejected as unsupported.
  void directive(const std::string& file, int line, const std::string& body) {
    std::vector<Token> words;
    bool inComment = false;
    size_t nameEnd = body.find_first_of(" \t");
    std::string name = body.substr(0, nameEnd);
    std::string rest = nameEnd == std::string::npos ? "" : body.substr(nameEnd);
    if (name == "pragma") return;
    if (name == "include") {
      size_t open = rest.find_first_not_of(" \t");
      if (open != std::string::npos && rest[open] == '<') return;  // the Windows headers' names are built in
      // Expansion is off here, so an include name must be written as a string and cannot come from
      // a macro.
      tokenize(file, line, rest, inComment, words, false);
      if (words.size() != 1 || words[0].kind != TokenKind::String) fail(file, line, "#include needs a file name");
      std::string included;
      if (!include_(words[0].text, included)) fail(file, line, "cannot open include file \"" + words[0].text + "\"");
      run(words[0].text, included);
      return;
    }
    if (name == "define" || name == "undef") {
      // Names stay unexpanded, both the one being defined, which may already be a macro, and those
      // in its value. The value is expanded at each use, with the definitions in force there.
      tokenize(file, line, rest, inComment, words, false);
      if (words.empty() || words[0].kind != TokenKind::Name) fail(file, line, "#" + name + " needs a name");
      if (name == "undef") {
        macros_.erase(words[0].text);
      } else {
        // A second define replaces the first without an error, and one without a value makes the
        // name vanish wherever it is used.
        macros_[words[0].text] = std::vector<Token>(words.begin() + 1, words.end());
      }
      return;
    }
    fail(file, line, "unsupported preprocessor directive #" + name);
  }

  // Splits one line into tokens added to out. The comment state belongs to the caller, which is
  // how a block comment can span lines; a string has to end on its own line.
  void tokenize(const std::string& file, int line, const std::string& text, bool& inComment, std::vector<Token>& out,
                bool expand = true) {
    size_t at = 0;
    while (at < text.size()) {
      if (inComment) {
        size_t close = text.find("*/", at);
        // Leaves inComment set, so the next line continues inside the comment.
        if (close == std::string::npos) return;
        inComment = false;
        at = close + 2;
        continue;
      }
      char c = text[at];
      if (c == ' ' || c == '\t') {
        at++;
      } else if (text.compare(at, 2, "//") == 0) {
        return;
      } else if (text.compare(at, 2, "/*") == 0) {
        inComment = true;
        at += 2;
      } else if (c == '"') {
        Token token{TokenKind::String, "", 0, file, line};
        at++;
        for (;;) {
          if (at >= text.size()) fail(file, line, "string not closed");
          char s = text[at++];
          if (s == '"') {
            if (at < text.size() && text[at] == '"') {  // "" stands for one quote
              token.text += '"';
              at++;
              continue;
            }
            break;
          }
          if (s == '\\' && at < text.size()) {
            char e = text[at++];
            token.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
            continue;
          }
          token.text += s;
        }
        out.push_back(token);
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        char* end = nullptr;
        // Base 0 follows the C prefixes: 0x10 is 16, 010 is 8 and 10 is 10.
        long long value = std::strtoll(text.c_str() + at, &end, 0);
        size_t next = end - text.c_str();
        while (next < text.size() && (text[next] == 'L' || text[next] == 'l' || text[next] == 'U' || text[next] == 'u'))
          next++;
        // A letter, digit or underscore right after the number is an error rather than a new
        // token: 12ab is reported as bad number "12a".
        if (next < text.size() && (std::isalnum(static_cast<unsigned char>(text[next])) || text[next] == '_'))
          fail(file, line, "bad number \"" + text.substr(at, next + 1 - at) + "\"");
        out.push_back(Token{TokenKind::Number, text.substr(at, next - at), value, file, line});
        at = next;
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        size_t end = at;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) end++;
        std::string name = text.substr(at, end - at);
        at = end;
        if (expand) expandName(name, file, line, out, 0);
        else out.push_back(Token{TokenKind::Name, name, 0, file, line});
      } else if (std::string(",|()+-~{}").find(c) != std::string::npos) {
        out.push_back(Token{TokenKind::Punct, std::string(1, c), 0, file, line});
        at++;
      } else {
        fail(file, line, std::string("unexpected character '") + c + "'");
      }
    }
  }

  // Replaces a macro by its tokens, expanding names among them in turn. A name that is no macro
  // passes through for the parser to judge, so a script's own define wins over a built-in header
  // name.
  void expandName(const std::string& name, const std::string& file, int line, std::vector<Token>& out, int depth) {
    auto macro = macros_.find(name);
    // The depth limit ends definitions that refer to themselves: the name is then passed on as it
    // stands.
    if (macro == macros_.end() || depth > 32) {
      out.push_back(Token{TokenKind::Name, name, 0, file, line});
      return;
    }
    for (Token token : macro->second) {
      // Expanded tokens take the place of use, so an error points at the statement and not at the
      // define.
      token.file = file;
      token.line = line;
      if (token.kind == TokenKind::Name) expandName(token.text, file, line, out, depth + 1);
      else out.push_back(token);
    }
  }

  // Only a reference is kept, so the reader must outlive the preprocessor.
  const IncludeReader& include_;
  std::map<std::string, std::vector<Token>> macros_;
  std::vector<Token> tokens_;
  int depth_ = 0;
};

// One control statement that implies its window class. Without hasText the statement starts
// directly with the id, as in EDITTEXT.
struct ShortForm {
  const char* keyword;
  const char* className;
  DWORD style;  // besides WS_CHILD | WS_VISIBLE
  bool hasText;
};

// These styles are defaults: a style given in the statement is combined with them and can take
// bits away with NOT.
const ShortForm ShortForms[] = {
    {"LTEXT", "Static", SS_LEFT | WS_GROUP, true},
    {"RTEXT", "Static", SS_RIGHT | WS_GROUP, true},
    {"CTEXT", "Static", SS_CENTER | WS_GROUP, true},
    {"PUSHBUTTON", "Button", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"GROUPBOX", "Button", BS_GROUPBOX, true},
    {"CHECKBOX", "Button", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "Button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"RADIOBUTTON", "Button", BS_RADIOBUTTON | WS_TABSTOP, true},
    {"AUTORADIOBUTTON", "Button", BS_AUTORADIOBUTTON | WS_TABSTOP, true},
    {"STATE3", "Button", BS_3STATE | WS_TABSTOP, true},
    {"AUTO3STATE", "Button", BS_AUTO3STATE | WS_TABSTOP, true},
    {"EDITTEXT", "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", "ComboBox", CBS_SIMPLE | WS_TABSTOP, false},
};

// Class names a CONTROL statement may give as keywords rather than strings.
const char* const ClassKeywords[][2] = {
    {"BUTTON", "Button"}, {"EDIT", "Edit"}, {"STATIC", "Static"}, {"COMBOBOX", "ComboBox"},
};

// A recursive descent parser: each method consumes the tokens of its construct and leaves the
// position just after it. An error throws, so no method returns a partial result.
class Parser {
 public:
  // Appends an End token to the caller's list, placed at the last real token, so that there is
  // always something to peek at and errors at the end still name a line.
  Parser(std::vector<Token>& tokens, ResourceScript& script) : tokens_(tokens), script_(script) {
    Token end;
    end.kind = TokenKind::End;
    end.file = tokens.empty() ? "" : tokens.back().file;
    end.line = tokens.empty() ? 0 : tokens.back().line;
    tokens_.push_back(end);
  }

  void run() {
    while (peek().kind != TokenKind::End) {
      if (isName("STRINGTABLE")) {
        next();
        stringTable();
      } else if (isName("LANGUAGE")) {
        next();
        number();
        expect(",");
        number();
      } else {
        // Anything other than STRINGTABLE and LANGUAGE must start with an id followed by its type.
        int id = resourceId();
        Token type = next();
        if (type.kind == TokenKind::Name && (type.text == "DIALOGEX" || type.text == "DIALOG")) {
          // A repeated dialog id is an error, whereas a repeated icon id below replaces the
          // earlier file name.
          if (script_.dialogs.count(id)) fail(type, "dialog " + std::to_string(id) + " defined twice");
          script_.dialogs[id] = dialog(type.text == "DIALOGEX");
        } else if (type.kind == TokenKind::Name && type.text == "ICON") {
          skipMemoryOptions();
          Token file = next();
          if (file.kind != TokenKind::String) fail(file, "ICON needs a file name");
          // Only the file name is kept; the icon isn't opened here.
          script_.icons[id] = file.text;
        } else {
          fail(type, "unsupported resource type \"" + type.text + "\"");
        }
      }
    }
  }

 private:
  [[noreturn]] static void fail(const Token& at, const std::string& message) { throw Failure{at.file, at.line, message}; }

  const Token& peek() const { return tokens_[position_]; }
  // Never moves past End, so reading on after the last token keeps giving End instead of leaving
  // the list. It returns a copy, which callers keep for error messages.
  Token next() {
    Token token = tokens_[position_];
    if (token.kind != TokenKind::End) position_++;
    return token;
  }
  bool isName(const char* name) const { return peek().kind == TokenKind::Name && peek().text == name; }
  bool isPunct(const char* punct) const { return peek().kind == TokenKind::Punct && peek().text == punct; }
  void expect(const char* punct) {
    if (!isPunct(punct)) fail(peek(), std::string("expected '") + punct + "'" + found());
    next();
  }
  std::string found() const {
    const Token& token = peek();
    if (token.kind == TokenKind::End) return " at the end of the file";
    return " before \"" + token.text + "\"";
  }
  bool isBlockStart() const { return isName("BEGIN") || isPunct("{"); }
  bool isBlockEnd() const { return isName("END") || isPunct("}"); }
  void blockStart() {
    if (!isBlockStart()) fail(peek(), "expected BEGIN" + found());
    next();
  }

  void skipMemoryOptions() {
    static const std::set<std::string> options{"MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD", "LOADONCALL", "DISCARDABLE"};
    while (peek().kind == TokenKind::Name && options.count(peek().text)) next();
  }

  int resourceId() {
    const Token& token = peek();
    // Macros are already expanded, so a name still here was not defined by the script. Built-in
    // header names aren't accepted as ids either.
    if (token.kind == TokenKind::Name) fail(token, "unknown name \"" + token.text + "\" (resource ids must be numbers or #defined)");
    return static_cast<int>(number());
  }

  // An expression: terms joined by |, + or -, each term optionally negated or complemented.
  long long number() {
    // Works strictly from left to right without precedence: 1 | 1 + 1 is (1 | 1) + 1 = 2, where C
    // would give 3.
    long long value = term();
    while (isPunct("|") || isPunct("+") || isPunct("-")) {
      std::string op = next().text;
      long long right = term();
      value = op == "|" ? (value | right) : op == "+" ? value + right : value - right;
    }
    return value;
  }

  // A sign or ~ applies to the next term only, so -1 + 3 is 2. Parentheses lead back to number for
  // a full expression.
  long long term() {
    Token token = next();
    if (token.kind == TokenKind::Number) return token.number;
    if (token.kind == TokenKind::Punct && token.text == "-") return -term();
    if (token.kind == TokenKind::Punct && token.text == "~") return ~term();
    if (token.kind == TokenKind::Punct && token.text == "(") {
      long long value = number();
      expect(")");
      return value;
    }
    if (token.kind == TokenKind::Name) {
      DWORD value;
      // Names that survived the preprocessor are looked up among the built-in header constants,
      // which stand in for the skipped <...> includes.
      if (LookUpHeaderName(token.text, value)) return value;
      fail(token, "unknown name \"" + token.text + "\"");
    }
    fail(token, token.kind == TokenKind::End ? "expected a number at the end of the file" : "expected a number before \"" + token.text + "\"");
  }

  // A style: starts from the statement's default; "NOT name" takes bits away, anything else adds them.
  DWORD style(DWORD base) {
    DWORD value = base;
    for (;;) {
      bool negate = isName("NOT");
      if (negate) next();
      // Reads a single term, not a whole expression, so that each | returns to this loop and a NOT
      // covers just the name after it. From 0x50000000 (WS_CHILD | WS_VISIBLE), NOT WS_VISIBLE
      // leaves 0x40000000.
      DWORD bits = static_cast<DWORD>(term());
      value = negate ? (value & ~bits) : (value | bits);
      if (!isPunct("|")) return value;
      next();
    }
  }

  std::string text() {
    Token token = next();
    if (token.kind != TokenKind::String) fail(token, "expected a string" + std::string(token.kind == TokenKind::End ? " at the end of the file" : " before \"" + token.text + "\""));
    return token.text;
  }

  void rectangle(int& x, int& y, int& cx, int& cy) {
    x = static_cast<int>(number());
    expect(",");
    y = static_cast<int>(number());
    expect(",");
    cx = static_cast<int>(number());
    expect(",");
    cy = static_cast<int>(number());
  }

  // Reads everything after the DIALOG or DIALOGEX keyword: the rectangle, options in any order,
  // then the block of controls. The template is returned by value and stored by run under its id.
  DialogTemplate dialog(bool extended) {
    DialogTemplate made;
    skipMemoryOptions();
    // This style holds only for a dialog without a STYLE option; STYLE starts again from 0 and
    // replaces it.
    made.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    rectangle(made.x, made.y, made.cx, made.cy);
    // Only DIALOGEX may have a fifth number here. It is read and dropped; after a plain DIALOG the
    // comma fails as an unexpected option.
    if (extended && isPunct(",")) {  // help id
      next();
      number();
    }
    while (!isBlockStart()) {
      Token option = next();
      if (option.kind != TokenKind::Name) fail(option, option.kind == TokenKind::End ? "expected BEGIN at the end of the file" : "expected BEGIN before \"" + option.text + "\"");
      if (option.text == "STYLE") {
        made.style = style(0);
      } else if (option.text == "EXSTYLE") {
        made.exStyle = static_cast<DWORD>(number());
      } else if (option.text == "CAPTION") {
        made.caption = text();
      } else if (option.text == "FONT") {
        made.fontSize = static_cast<int>(number());
        expect(",");
        made.fontName = text();
        // Up to three further numbers are accepted and dropped, and parsing stops at the first one
        // that is absent.
        for (int extra = 0; extra < 3 && isPunct(","); extra++) {  // weight, italic, character set
          next();
          number();
        }
        made.style |= DS_SETFONT;
      } else if (option.text == "LANGUAGE") {
        number();
        expect(",");
        number();
      } else {
        fail(option, "unsupported dialog option \"" + option.text + "\"");
      }
    }
    // Steps over BEGIN, which the loop above has already recognised. If END is missing, control
    // fails at the End token, so reading the controls cannot run on forever.
    next();
    while (!isBlockEnd()) made.controls.push_back(control());
    next();
    return made;
  }

  // Handles two layouts. CONTROL gives text, id, class, style and then the rectangle; the short
  // forms imply the class and put an optional style after the rectangle. An extended style may end
  // both.
  ControlTemplate control() {
    Token keyword = next();
    ControlTemplate made;
    if (keyword.kind != TokenKind::Name) fail(keyword, keyword.kind == TokenKind::End ? "expected END at the end of the file" : "expected a control before \"" + keyword.text + "\"");
    if (keyword.text == "CONTROL") {
      made.text = text();
      expect(",");
      made.id = static_cast<int>(number());
      expect(",");
      Token name = next();
      // A class given as a string is taken unchanged and unchecked; a bare name must be one of
      // ClassKeywords, in capitals.
      if (name.kind == TokenKind::String) {
        made.className = name.text;
      } else {
        for (auto& known : ClassKeywords)
          if (name.kind == TokenKind::Name && name.text == known[0]) made.className = known[1];
        if (made.className.empty()) fail(name, "expected a class name before \"" + name.text + "\"");
      }
      expect(",");
      // CONTROL has no class defaults: a button made this way gets WS_TABSTOP only if the
      // statement names it.
      made.style = style(WS_CHILD | WS_VISIBLE);
      expect(",");
      rectangle(made.x, made.y, made.cx, made.cy);
    } else {
      const ShortForm* form = nullptr;
      for (const ShortForm& known : ShortForms)
        if (keyword.text == known.keyword) form = &known;
      if (!form) fail(keyword, "unsupported control \"" + keyword.text + "\"");
      made.className = form->className;
      if (form->hasText) {
        made.text = text();
        expect(",");
      }
      made.id = static_cast<int>(number());
      expect(",");
      rectangle(made.x, made.y, made.cx, made.cy);
      made.style = WS_CHILD | WS_VISIBLE | form->style;
      if (isPunct(",")) {
        next();
        // Starts from the form's full default, so a PUSHBUTTON with NOT WS_TABSTOP keeps its other
        // bits and loses only that one.
        made.style = style(made.style);
      }
    }
    // In a short form the first comma after the rectangle always introduces the style, so an
    // extended style can be given only after one.
    if (isPunct(",")) {
      next();
      made.exStyle = static_cast<DWORD>(number());
      if (isPunct(",")) {  // help id
        next();
        number();
      }
    }
    return made;
  }

  // Adds to the strings already read, so a script may have several tables, but an id may occur
  // only once across all of them.
  void stringTable() {
    skipMemoryOptions();
    blockStart();
    while (!isBlockEnd()) {
      // Kept from before the id is read, so that a duplicate is reported at its own line and not
      // at the text after it.
      Token at = peek();
      int id = static_cast<int>(number());
      // The comma between id and text is optional.
      if (isPunct(",")) next();
      if (script_.strings.count(id)) fail(at, "string " + std::to_string(id) + " defined twice");
      script_.strings[id] = text();
    }
    next();
  }

  std::vector<Token>& tokens_;
  ResourceScript& script_;
  size_t position_ = 0;
};

}  // namespace

// Preprocesses everything before parsing starts, so an error in any include is reported ahead of a
// syntax error. The script is emptied at the start and again on failure; error is written only
// when the result is false.
bool ReadResourceScript(const std::string& fileName, const std::string& text, const IncludeReader& include,
                        ResourceScript& script, ResourceError& error) {
  script = ResourceScript();
  try {
    Preprocessor preprocessor(include);
    preprocessor.run(fileName, text);
    // The parser works on the preprocessor's own token list by reference, so the preprocessor has
    // to stay alive until run returns.
    Parser(preprocessor.tokens(), script).run();
    return true;
  } catch (const Failure& failure) {
    error = ResourceError{failure.file, failure.line, failure.message};
    // Drops the dialogs, icons and strings read before the error, so callers never see half a
    // script.
    script = ResourceScript();
    return false;
  }
}

}  // namespace vq
