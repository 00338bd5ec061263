#pragma once
// The drawn text in the player's language. Every text of the game is written in English, and stays
// so in the scene, the log, the analytics and the tests; only where a text is drawn (the UI list,
// the end screen's lines, the notice, `shot --boxes`) is it looked up in the chosen language's
// table of strings, assets/lang/<code>.json:
//
//   {"name": "<the language's own name>",
//    "strings": {"<English template>": "<translation>" or {"one": ..., "few": ..., "many": ..., "other": ...}}}
//
// A template is the drawn English text with each run of digits (with the commas between them, as
// drawn) replaced by {0}, {1}, ... in order: "$1,250 more: stone wall" is "${0} more: stone wall".
// A translation puts the numbers back where its own {0}, {1}, ... stand, so digits and "$" stay as
// they are drawn in English. A text whose template the table lacks is drawn in English.
//
// Plural forms are chosen by the template's first number, with the language's categories (CLDR's
// cardinal rules for whole numbers): English, Spanish and German "one" for 1; Portuguese (Brazil)
// and French "one" for 0 and 1; Russian "one" (1, 21, 31...), "few" (2-4, 22-24...) and "many"
// (0, 5-20, 25-30...); Japanese and Chinese only "other". A form the object lacks falls back to
// "other", which every object has.
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace app::render {

struct UiCommand;

enum class Plural : int32_t { One, Few, Many, Other };
/// "one", "few", "many", "other".
const char* PluralName(Plural p);
/// The plural category of a whole number in the language with this code (see above).
Plural PluralOf(std::string_view code, uint64_t n);

/// A drawn text split into its template and its numbers, as written ("1,250").
struct TextTemplate {
  std::string text;
  std::vector<std::string> numbers;
};
TextTemplate TemplateOf(std::string_view drawn);
/// The placeholders a template or translation uses, in the order they stand ("{1} {0}": 1, 0).
std::vector<int32_t> Placeholders(std::string_view text);

/// A table that cannot be used: the message names the file and the place in it.
struct StringsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Strings {
 public:
  /// One template's translation: the forms it has, by category ("other" always).
  using Forms = std::map<Plural, std::string>;

  /// Reads a table; throws StringsError ("assets/lang/fr.json: strings["SOUND: ON"]: ...").
  static Strings Load(const std::filesystem::path& file, std::string code);

  const std::string& Code() const { return code_; }
  const std::string& Name() const { return name_; }
  const std::map<std::string, Forms, std::less<>>& Entries() const { return entries_; }
  /// `english` as drawn in this language; `english` itself when the table lacks its template.
  std::string Translate(std::string_view english) const;

 private:
  std::string code_, name_;
  std::map<std::string, Forms, std::less<>> entries_;
};

/// The table of a language in an assets folder, read once and kept (null, reported once, when it
/// cannot be read or used). Safe to call from any thread.
const Strings* StringsOf(const std::filesystem::path& assets, std::string_view code);
/// The table of the language the engine's player draws in: the stored choice, else the front
/// end's platform language. Null for English, which is drawn as written.
const Strings* StringsFor(engine::Engine& engine);

/// Every text command from `from` on that is not translated yet is drawn in `strings`' language
/// (its English kept in `english`). Nothing changes without a table.
void TranslateTexts(std::vector<UiCommand>& ui, const Strings* strings, size_t from = 0);

}  // namespace app::render
