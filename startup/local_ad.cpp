/*
 * Fetches a two-part advert list, then the image it names, and turns an invisible strip into a
 * tappable banner. The work runs as a chain of callbacks: fetch() asks for the list, onList()
 * checks both parts and starts the download, onImage() dresses the strip. A step that fails ends
 * the chain, leaving the strip transparent. onTap() reads what the chain left behind, suffix_ and
 * imageLoaded_, and opens the store only when both are set.
 */
#include "startup/local_ad.h"

#include <cctype>
#include <vector>

#include "engine/core/console.h"
#include "engine/display/image_cache.h"
#include "startup/split.h"

namespace startup {

namespace {

// Outside text as a console line may show it: control bytes escaped, long texts cut.
std::string printable(std::string_view text) {
    return engine::escape(text, 120);
}

// Servers and hand-edited lists end lines with "\r\n"; blanks around a piece are never meant.
std::string_view trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    auto begin = text.find_first_not_of(blanks);
    if (begin == text.npos) return {};
    auto end = text.find_last_not_of(blanks);
    // `end` is the index of the last kept character, hence the + 1: " a\r\n" has begin 1 and end
    // 1, giving "a".
    return text.substr(begin, end - begin + 1);
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool isSafeStoreSuffix(std::string_view suffix) {
    if (suffix.empty() || suffix.size() > 100) return false;
    for (char c : suffix) {
        // Characters such as "&", "/" and "%" fail here, so a suffix cannot add a parameter to the
        // store link.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool isWebAddress(std::string_view url) {
    if (url.size() > 2048) return false;
    std::string_view rest;
    if (startsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else if (startsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == '/') return false;  // no host
    // Unsigned, because a signed char would make bytes from 0x80 up negative and refuse them as
    // control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

LocalAd::LocalAd(LocalAdHooks hooks, const engine::Letterbox& screen, bool visible)
    : hooks_(hooks) {
    auto& stage = hooks_.stage;
    strip_ = stage.newRect(stage.root(), stage.contentWidth() / 2, kHeight / 2, kWidth, kHeight);
    strip_->name = "LocalAd";
    strip_->fill = engine::Color{1, 1, 1, 0};
    strip_->strokeWidth = 0;
    strip_->alpha = visible ? 1 : 0;
    engine::pinToEdge(*strip_, screen, engine::Edge::Top, kTopMargin);
    strip_->addTapListener([this](const engine::TapEvent&) {
        onTap();
        return false;  // the scene below gets the tap as well
    });
}

LocalAd::~LocalAd() {
    // strip() hands out shared ownership, so the rectangle may outlive this object; its tap
    // listener, which holds `this`, must go first.
    strip_->clearListeners();
    strip_->removeSelf();
}

void LocalAd::onTap() {
    // The suffix is stored before the image arrives, and an image may arrive without a usable
    // suffix, so both are tested.
    if (suffix_.empty() || !imageLoaded_) return;
    hooks_.device.openUrl(std::string(kStoreLinkPrefix) + suffix_);
}

void LocalAd::fetch(const std::string& listUrl) {
    if (fetched_) return;
    // Set before the request, so a failed fetch is not repeated either.
    fetched_ = true;
    hooks_.http.get(hooks_.owner, listUrl,
                    [this](const engine::HttpResponse& response) { onList(response); });
}

void LocalAd::onList(const engine::HttpResponse& response) {
    if (!response.ok) {
        std::string why =
            response.error.empty() ? "status " + std::to_string(response.status) : response.error;
        engine::console("RESPONSE: " + printable(why));
        return;
    }
    // splitad returns at least one piece, so pieces[0] exists even for an empty body. The two
    // views below point into `pieces`.
    std::vector<std::string> pieces = splitad(response.body, kListSeparator);
    std::string_view imageUrl = trimmed(pieces[0]);
    std::string_view suffix = pieces.size() > 1 ? trimmed(pieces[1]) : std::string_view{};
    if (isSafeStoreSuffix(suffix)) {
        suffix_ = suffix;
    } else if (!suffix.empty()) {
        engine::console("house advert: refusing the store id \"" + printable(suffix) +
                        "\" (only letters, digits, \".\" and \"_\"); its taps do nothing");
    }
    // Reached with a refused suffix too: the banner can still be shown.
    if (!isWebAddress(imageUrl)) {
        engine::console("house advert: not fetching the image \"" + printable(imageUrl) +
                        "\" (only http and https addresses)");
        return;
    }
    auto destination = hooks_.files.path(kImageName, engine::Dir::Temporary);
    if (destination.empty()) return;
    hooks_.http.download(hooks_.owner, std::string(imageUrl), destination,
                         [this](const engine::DownloadEvent& event) { onImage(event); });
}

void LocalAd::onImage(const engine::DownloadEvent& event) {
    using Phase = engine::DownloadEvent::Phase;
    if (event.phase == Phase::began) {
        engine::console("Progress Phase: began");
        return;
    }
    if (event.phase == Phase::progress) return;
    if (!event.ok) {
        std::string why =
            event.error.empty() ? "status " + std::to_string(event.status) : event.error;
        engine::console("Network error - download failed: " + printable(why));
        return;
    }
    engine::console("Progress Phase: ended");
    std::string path = hooks_.files.path(kImageName, engine::Dir::Temporary).string();
    if (!hooks_.stage.images().loadFile(path)) {
        engine::console("house advert: the downloaded banner is not an image; it is not shown");
        return;
    }
    // Alpha is left alone, so a strip hidden meanwhile stays hidden until show().
    strip_->stroke = engine::Color{1, 1, 1, 1};
    strip_->strokeWidth = 2;
    strip_->fillImage = path;
    imageLoaded_ = true;
}

}  // namespace startup
