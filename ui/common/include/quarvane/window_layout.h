#pragma once

// The main window as both faces build it: every control's name, kind, caption, place,
// tab position and access key, free of any toolkit. The Qt window, the Windows window
// and the tests all read this one table.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quarvane::window {

inline constexpr std::string_view kName = "frm";
inline constexpr std::string_view kCaption = "TI83+ Quarvane";
// "TI-83+ Programs (*.8xp)": one entry of the file-open dialog's filter.
inline constexpr std::string_view kFilterDescription = "TI-83+ Programs (*.8xp)";

// Fifteen twips make one pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kDesignDpi = 96;

struct Twips {
    int left, top, width, height;
};

// The client area; the window is fixed at this size.
inline constexpr Twips kClient{0, 0, 4680, 4890};

enum class Kind { kLog, kTextBox, kLabel, kButton, kCheckBox };

// The controls, in the order of the table below.
enum Control : std::size_t {
    kMessages,
    kDir,
    kMessagesLabel,
    kDirLabel,
    kBrowse,
    kFix,
    kConfirm,
    kVerbose,
    kControlCount
};

inline constexpr std::size_t kNone = kControlCount;

struct ControlInfo {
    std::string_view name;
    Kind kind;
    std::string_view caption;   // "&" marks the access key; every caption has one
    Twips place;                // within the client area
    int tab;                    // tab position; labels take no focus
    char accessKey;             // Alt+key, or 0
    std::size_t names = kNone;  // a label: the control it names, for assistive technology
};

inline constexpr std::array<ControlInfo, kControlCount> kControls = {{
    {"txtMessages", Kind::kLog, "", {120, 960, 4455, 3135}, 0, 0},
    {"txtDir", Kind::kTextBox, "", {120, 360, 3375, 285}, 1, 0},
    {"lblMessages", Kind::kLabel, "&Messages:", {120, 720, 765, 195}, 2, 'M', kMessages},
    {"Label1", Kind::kLabel, "&Directory:", {120, 120, 675, 195}, 3, 'D', kDir},
    {"cmdBrowse", Kind::kButton, "&Browse...", {3600, 360, 975, 375}, 4, 'B'},
    {"cmdFix", Kind::kButton, "&Fix Programs", {3120, 4200, 1455, 375}, 5, 'F'},
    {"chkConfirm", Kind::kCheckBox, "&Confirm Changes", {120, 4200, 1575, 255}, 6, 'C'},
    {"chkVerbose", Kind::kCheckBox, "&Verbose", {120, 4560, 1575, 255}, 7, 'V'},
}};

// The button that Enter presses.
inline constexpr Control kDefaultButton = kFix;

constexpr const ControlInfo& Info(Control control) {
    return kControls[control];
}

// Twips to pixels at a given resolution, to the nearest pixel.
constexpr int Pixels(int twips, int dpi = kDesignDpi) {
    constexpr int kTwipsPerInch = kDesignDpi * kTwipsPerPixel;
    return (twips * dpi + kTwipsPerInch / 2) / kTwipsPerInch;
}

// The access key of a caption: the letter after its "&", or 0.
constexpr char AccessKeyOf(std::string_view caption) {
    const std::size_t at = caption.find('&');
    return at == std::string_view::npos || at + 1 >= caption.size() ? 0 : caption[at + 1];
}

// A caption as it reads, without its access-key mark.
inline std::string ShownText(std::string_view caption) {
    std::string text(caption);
    if (const std::size_t at = text.find('&'); at != std::string::npos) {
        text.erase(at, 1);
    }
    return text;
}

// The label that names a control, or kNone.
constexpr std::size_t LabelOf(std::size_t control) {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].names == control) {
            return i;
        }
    }
    return kNone;
}

constexpr bool TableIsConsistent() {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const ControlInfo& c = kControls[i];
        if (c.tab != static_cast<int>(i) || AccessKeyOf(c.caption) != c.accessKey ||
            (c.names != kNone && c.kind != Kind::kLabel) ||
            (!c.caption.empty() && c.accessKey == 0)) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (c.accessKey != 0 && kControls[j].accessKey == c.accessKey) {
                return false;
            }
        }
    }
    return true;
}
static_assert(TableIsConsistent(),
              "tab positions follow the table, access keys its captions, every caption has "
              "its own, and only labels name");

}  // namespace quarvane::window
