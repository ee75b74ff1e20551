/*
 * Gives fixed names to advert kinds and phases; the results point to string literals, so nobody
 * frees them.
 */
#include "startup/ad_network.h"

namespace startup {

const char* adKindName(AdKind kind) {
    return kind == AdKind::banner ? "banner" : "interstitial";
}

const char* adPhaseName(AdEvent::Phase phase) {
    switch (phase) {
        case AdEvent::Phase::init:
            return "init";
        case AdEvent::Phase::loaded:
            return "loaded";
        case AdEvent::Phase::failed:
            return "failed";
        case AdEvent::Phase::closed:
            return "closed";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

}  // namespace startup
