// The web page's own captions, translated by the same catalogs as every other text.

#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "quarvane/catalog.h"

namespace quarvane {

namespace {

// The page's element for each text is named by its key (page.js). "{done}" and
// "{found}" are filled in by the page.
constexpr std::pair<const char*, const char*> kPageTexts[] = {
    // TRANSLATORS: the web page's one line on where the files go.
    {"privacy", TrLater("Your files never leave this computer: the page checks and repairs "
                        "them in your browser, and sends nothing anywhere.")},
    {"chooseFolder", TrLater("Choose folder...")},
    {"chooseFiles", TrLater("Choose files...")},
    {"drop", TrLater("Or drop program files or a folder onto this page.")},
    {"confirm", TrLater("Confirm changes")},
    {"verbose", TrLater("Verbose output")},
    {"language", TrLater("Language")},
    {"messages", TrLater("Messages")},
    {"errors", TrLater("Errors")},
    // TRANSLATORS: shown beside "Choose folder..." in the web page.
    {"copyNote", TrLater("The browser writes each repaired file as a new copy that takes the "
                         "old one's place when it is closed.")},
    {"progress", TrLater("Files checked: {done} of {found}")},
    {"download", TrLater("Download repaired files")},
    {"repaired", TrLater("Repaired: {names}")},
    {"noneRepaired", TrLater("No file was repaired.")},
    {"stop", TrLater("Stop")},
    {"yes", TrLater("Yes")},
    {"no", TrLater("No")},
    {"cancel", TrLater("Cancel")},
};

}  // namespace

}  // namespace quarvane

extern "C" {

// The page's texts in `language` ("fr", "de"; empty for English), as one JSON object;
// the language of the run is left as it was.
EMSCRIPTEN_KEEPALIVE const char* quarvane_page_texts(const char* language) {
    using namespace quarvane;
    static std::string made;
    const std::string before = i18n::Translating() ? i18n::Language() : std::string();
    i18n::UseLanguage(language);
    nlohmann::ordered_json texts = nlohmann::ordered_json::object();
    for (const auto& [key, text] : kPageTexts) {
        texts[key] = Tr(text);
    }
    i18n::UseLanguage(before);
    made = texts.dump();
    return made.c_str();
}
}
