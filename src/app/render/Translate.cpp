/*
 * Turns English text about to be drawn into another language by table lookup. Runs of digits are
 * cut out of the text to make a template, the template is looked up, and the numbers are put back
 * into the form chosen by the first of them. Tables are checked in full while they load, so the
 * lookup itself reports no errors and falls back to the English text. Loaded tables sit in one
 * process-wide map behind a mutex, and callers hold plain pointers into it.
 */
#include "app/render/Translate.h"

#include <cctype>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>

#include "app/render/UiList.h"
#include "feel/Settings.h"
#include "platform/Engine.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"

namespace app::render {
namespace {

// Compares the byte itself, so the bytes of a multi-byte UTF-8 character, negative where char is
// signed, are simply not digits.
bool Digit(char c) { return c >= '0' && c <= '9'; }

// The whole number a run of digits and commas says, as large as it gets.
uint64_t ValueOf(std::string_view number) {
  uint64_t v = 0;
  for (char c : number) {
    if (!Digit(c)) continue;
    const auto d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, since v * 10 + d would wrap around; a number too large for 64 bits
    // stays at the maximum.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::numeric_limits<uint64_t>::max();
    v = v * 10 + d;
  }
  return v;
}

// The placeholder at `at` ("{12}"): its number and its length, or none.
bool PlaceholderAt(std::string_view text, size_t at, int32_t& index, size_t& length) {
  // The caller must pass `at` inside the text: this read is not checked. At most four digits are
  // taken, so "{12345}" stops at the 5, finds no closing brace and is no placeholder; that also
  // keeps the value well within int32_t.
  if (text[at] != '{') return false;
  size_t i = at + 1;
  int64_t v = 0;
  while (i < text.size() && Digit(text[i]) && i - at <= 4) v = v * 10 + (text[i++] - '0');
  if (i == at + 1 || i >= text.size() || text[i] != '}') return false;
  index = static_cast<int32_t>(v);
  length = i + 1 - at;
  return true;
}

// Works in one pass over the form and never rescans what it inserted. A placeholder with no
// matching number is copied out as it stands, brace by brace.
std::string Fill(std::string_view form, const std::vector<std::string>& numbers) {
  std::string out;
  for (size_t i = 0; i < form.size();) {
    int32_t index = 0;
    size_t length = 0;
    if (PlaceholderAt(form, i, index, length) && static_cast<size_t>(index) < numbers.size()) {
      out += numbers[static_cast<size_t>(index)];
      i += length;
    } else {
      out.push_back(form[i++]);
    }
  }
  return out;
}

// Bytes that are not valid UTF-8 are replaced, because the default dump would throw in the middle
// of building an error message.
std::string Quoted(std::string_view s) { return engine::Json(std::string(s)).dump(-1, ' ', false, engine::Json::error_handler_t::replace); }

}  // namespace

const char* PluralName(Plural p) {
  switch (p) {
    case Plural::One: return "one";
    case Plural::Few: return "few";
    case Plural::Many: return "many";
    case Plural::Other: return "other";
  }
  return "other";
}

Plural PluralOf(std::string_view code, uint64_t n) {
  if (code == "en" || code == "es" || code == "de") return n == 1 ? Plural::One : Plural::Other;
  if (code == "fr" || code == "pt-BR") return n <= 1 ? Plural::One : Plural::Other;
  if (code == "ru") {
    // The last two digits overrule the last one: 21 gives One, but 11 gives Many; 22 gives Few,
    // but 12 gives Many.
    const uint64_t tens = n % 100, units = n % 10;
    if (units == 1 && tens != 11) return Plural::One;
    if (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) return Plural::Few;
    return Plural::Many;
  }
  return Plural::Other;  // ja, zh-Hans: no plural forms
}

TextTemplate TemplateOf(std::string_view drawn) {
  TextTemplate t;
  for (size_t i = 0; i < drawn.size();) {
    if (!Digit(drawn[i])) {
      t.text.push_back(drawn[i++]);
      continue;
    }
    // Digits, and a comma only between digits ("1,250"; the comma of "1, 2" ends the run).
    size_t end = i;
    while (end < drawn.size() && (Digit(drawn[end]) || (drawn[end] == ',' && end + 1 < drawn.size() && Digit(drawn[end + 1]))))
      ++end;
    // Must come before the number is stored: the count so far is this number's index. "7 of 1,250"
    // becomes "{0} of {1}" with the numbers "7" and "1,250".
    t.text += "{" + std::to_string(t.numbers.size()) + "}";
    t.numbers.emplace_back(drawn.substr(i, end - i));
    i = end;
  }
  return t;
}

std::vector<int32_t> Placeholders(std::string_view text) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < text.size(); ++i) {
    int32_t index = 0;
    size_t length = 0;
    if (PlaceholderAt(text, i, index, length)) {
      out.push_back(index);
      // One less than the length, as the loop's own step adds the last one.
      i += length - 1;
    }
  }
  return out;
}

Strings Strings::Load(const std::filesystem::path& file, std::string code) {
  const std::string where = file.string();
  engine::Json doc;
  try {
    doc = engine::ParseJson(engine::ReadFileAtMost(file, size_t{4} << 20, "the table of strings"));
  } catch (const std::runtime_error& e) {
    // Rethrown as StringsError because that is the only type StringsOf catches.
    throw StringsError(where + ": " + e.what());
  }
  if (!doc.is_object()) throw StringsError(where + ": expected an object with \"name\" and \"strings\"");
  Strings s;
  s.code_ = std::move(code);
  const auto name = doc.find("name");
  if (name == doc.end() || !name->is_string() || name->get<std::string>().empty())
    throw StringsError(where + ": \"name\": expected the language's own name, as text");
  s.name_ = name->get<std::string>();
  const auto strings = doc.find("strings");
  if (strings == doc.end() || !strings->is_object()) throw StringsError(where + ": \"strings\": expected an object");
  for (auto it = strings->begin(); it != strings->end(); ++it) {
    const std::string at = where + ": strings[" + Quoted(it.key()) + "]";
    Forms forms;
    if (it->is_string()) {
      forms[Plural::Other] = it->get<std::string>();
    } else if (it->is_object()) {
      for (auto f = it->begin(); f != it->end(); ++f) {
        bool known = false;
        for (Plural p : {Plural::One, Plural::Few, Plural::Many, Plural::Other})
          if (f.key() == PluralName(p)) {
            if (!f->is_string()) throw StringsError(at + "[\"" + f.key() + "\"]: expected text");
            forms[p] = f->get<std::string>();
            known = true;
          }
        if (!known) throw StringsError(at + ": " + Quoted(f.key()) + " is no plural form (one, few, many, other)");
      }
      if (!forms.contains(Plural::Other)) throw StringsError(at + ": a plural object needs its \"other\" form");
    } else {
      throw StringsError(at + ": expected text or an object of plural forms");
    }
    // The numbers a template offers are 0 to count - 1: under the key "{0} of {1}" a translation
    // using {2} is refused. Leaving a number out or repeating it is allowed.
    const size_t count = Placeholders(it.key()).size();
    for (const auto& [plural, text] : forms)
      for (int32_t index : Placeholders(text))
        if (static_cast<size_t>(index) >= count)
          throw StringsError(at + (it->is_object() ? std::string("[\"") + PluralName(plural) + "\"]" : std::string()) +
                             ": {" + std::to_string(index) + "} stands for no number of the template");
    s.entries_.emplace(it.key(), std::move(forms));
  }
  return s;
}

std::string Strings::Translate(std::string_view english) const {
  const TextTemplate t = TemplateOf(english);
  const auto it = entries_.find(t.text);
  if (it == entries_.end()) return std::string(english);
  const Forms& forms = it->second;
  auto form = forms.end();
  // Only the first number picks the form; a text without numbers goes straight to "other".
  if (!t.numbers.empty()) form = forms.find(PluralOf(code_, ValueOf(t.numbers.front())));
  if (form == forms.end()) form = forms.find(Plural::Other);
  if (form == forms.end()) return std::string(english);
  return Fill(form->second, t.numbers);
}

const Strings* StringsOf(const std::filesystem::path& assets, std::string_view code) {
  static std::mutex lock;
  // Entries are never removed and each table has its own allocation, so a returned pointer stays
  // good as the map grows.
  static std::map<std::string, std::unique_ptr<Strings>, std::less<>> tables;  // null: could not be used
  const std::filesystem::path file = assets / "lang" / (std::string(code) + ".json");
  const std::string key = file.string();
  // Held during the load too, so a second thread asking for the same table waits for it instead of
  // reading the file again.
  const std::lock_guard<std::mutex> hold(lock);
  if (const auto it = tables.find(key); it != tables.end()) return it->second.get();
  std::unique_ptr<Strings> table;
  try {
    table = std::make_unique<Strings>(Strings::Load(file, std::string(code)));
  } catch (const StringsError& e) {
    engine::Log::Warning(std::string(e.what()) + "; the text is drawn in English");
  }
  // A failed load is stored as null, which keeps later calls from reading the file and warning
  // again.
  return tables.emplace(key, std::move(table)).first->second.get();
}

const Strings* StringsFor(engine::Engine& engine) {
  const int32_t index = game::ReadLanguage(engine.Prefs(), engine.Setting(game::settings::kPlatformLanguageSetting));
  if (index <= 0 || static_cast<size_t>(index) >= std::size(game::settings::kLanguages)) return nullptr;  // English
  return StringsOf(engine.Def().assetsFolder, game::settings::kLanguages[static_cast<size_t>(index)].code);
}

void TranslateTexts(std::vector<UiCommand>& ui, const Strings* strings, size_t from) {
  if (!strings) return;
  for (size_t i = from; i < ui.size(); ++i) {
    UiCommand& c = ui[i];
    // A filled `english` marks a command as already translated, so a second pass over the list
    // does not look up the translation as if it were English.
    if (c.kind != UiCommand::Kind::Text || !c.english.empty() || c.text.empty()) continue;
    c.english = c.text;
    c.text = strings->Translate(c.english);
  }
}

}  // namespace app::render
