#pragma once

// The main window as both faces build it: every control's name, kind, caption, place,
// tab position and access key, free of any toolkit. The Qt window, the Windows window
// and the tests all read this one table. Its captions are English, the catalog's keys;
// the faces show them in the language in use (Caption below).

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "quarvane/catalog.h"

namespace quarvane::window {

inline constexpr std::string_view kName = "frm";
inline constexpr std::string_view kCaption = TrLater("TI83+ Quarvane");
// "TI-83+ Programs (*.8xp)": one entry of the file-open dialog's filter.
inline constexpr std::string_view kFilterDescription = TrLater("TI-83+ Programs (*.8xp)");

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
    {"lblMessages", Kind::kLabel, TrLater("&Messages:"), {120, 720, 765, 195}, 2, 'M', kMessages},
    {"Label1", Kind::kLabel, TrLater("&Directory:"), {120, 120, 675, 195}, 3, 'D', kDir},
    {"cmdBrowse", Kind::kButton, TrLater("&Browse..."), {3600, 360, 975, 375}, 4, 'B'},
    {"cmdFix", Kind::kButton, TrLater("&Fix Programs"), {3120, 4200, 1455, 375}, 5, 'F'},
    {"chkConfirm", Kind::kCheckBox, TrLater("&Confirm Changes"), {120, 4200, 1575, 255}, 6, 'C'},
    {"chkVerbose", Kind::kCheckBox, TrLater("&Verbose"), {120, 4560, 1575, 255}, 7, 'V'},
}};

// A text of this file, or a control's caption, in the language in use.
inline std::string Shown(std::string_view text) {
    return Tr(std::string(text).c_str());
}
inline std::string Caption(std::size_t control) {
    return Shown(kControls[control].caption);
}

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

// A control's access key in the language in use, or 0.
inline char AccessKey(std::size_t control) {
    return AccessKeyOf(Caption(control));
}

// The width in twips that a control's caption may take, its decoration (a check
// box's box, a button's edges) included: a button's own; a label's or a check box's
// up to the next control on its row, or to the margin the window keeps at its right
// edge, since both widen to the right for a wide caption.
constexpr int CaptionSpace(std::size_t control) {
    const Twips& place = kControls[control].place;
    if (kControls[control].kind == Kind::kButton) {
        return place.width;
    }
    int right = 0;
    for (const ControlInfo& other : kControls) {
        right = std::max(right, other.place.left + other.place.width);
    }
    for (const ControlInfo& other : kControls) {
        const Twips& o = other.place;
        const bool sameRow = o.top < place.top + place.height && place.top < o.top + o.height;
        if (sameRow && o.left > place.left) {
            right = std::min(right, o.left);
        }
    }
    return right - place.left;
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
