// Random answers through the readers of server answers: none may crash, and whatever one
// accepts must hold only what the screens may use. Fixed seed and count, so a failure repeats.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "online/game_server.h"
#include "online/race_list.h"
#include "race/replay.h"

namespace {

constexpr int kInputs = 20000;
constexpr unsigned kSeed = 20240613;

// Texts near the answers' own form, so that the random inputs reach deep into the readers.
const std::vector<std::string> kSeeds = {
    "NAN",
    "r1,3,5400,5,7,x,2,Racer,12/r2,4,5401,10,13,,1,B,12/",
    "/abc,10,1,10,1,0,2,Z,99999",
    "0,-1.25,270,12,3.5,0,271.75,13,/",
    "4711,Racer 7",
    "1e999,nan,inf,-0,.5,5.,-,",
};

std::string randomInput(std::mt19937& random) {
    static const std::string kAlphabet = "0123456789,/,/.-NANnaife x+% \x01\xff";
    std::uniform_int_distribution<int> coin(0, 3);
    std::string text;
    if (coin(random) != 0) {
        // A seed with a few bytes changed, cut or repeated.
        text = kSeeds[std::uniform_int_distribution<std::size_t>(0, kSeeds.size() - 1)(random)];
        int edits = std::uniform_int_distribution<int>(1, 6)(random);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
            switch (coin(random)) {
                case 0:
                    text[at] = kAlphabet[random() % kAlphabet.size()];
                    break;
                case 1:
                    text.erase(at, 1 + random() % 4);
                    break;
                case 2:
                    text.insert(at, 1, kAlphabet[random() % kAlphabet.size()]);
                    break;
                default:
                    text += text.substr(at);
                    break;
            }
        }
    } else {
        std::size_t length = std::uniform_int_distribution<std::size_t>(0, 120)(random);
        for (std::size_t i = 0; i < length; ++i)
            text += random() % 8 == 0 ? static_cast<char>(random() % 256)
                                      : kAlphabet[random() % kAlphabet.size()];
    }
    return text;
}

TEST(ParsersFuzz, RandomAnswersNeverCrashAndAcceptedOnesAreSound) {
    std::mt19937 random(kSeed);
    int acceptedLists = 0;
    for (int n = 0; n < kInputs; ++n) {
        const std::string text = randomInput(random);
        for (auto kind : {online::RaceListKind::ByTrack, online::RaceListKind::ByUserName}) {
            auto list = online::parseRaceList(text, kind);
            if (!list) continue;
            ++acceptedLists;
            ASSERT_LE(list->records.size(), 5u) << text;
            for (const auto& r : list->records) {
                ASSERT_FALSE(r.raceId.empty()) << text;
                ASSERT_TRUE(r.kart >= 1 && r.kart <= 13) << text;
                ASSERT_TRUE(r.side == 1 || r.side == 2) << text;
                ASSERT_GE(r.timeFrames, 0) << text;
                if (kind == online::RaceListKind::ByUserName) {
                    ASSERT_TRUE(r.track >= 1 && r.track <= 10) << text;
                    ASSERT_TRUE(r.laps == 5 || r.laps == 10) << text;
                }
            }
        }
        if (auto pieces = online::parseRaceRecord(text)) {
            ASSERT_FALSE(pieces->empty()) << text;
            for (std::size_t i = 0; i < pieces->size(); ++i) {
                bool closing = i + 1 == pieces->size() && (*pieces)[i] == "/";
                ASSERT_TRUE(closing || race::pathNumber((*pieces)[i])) << text;
            }
        }
        if (auto account = online::parseSignupAnswer(text)) {
            ASSERT_GT(account->userId, 0) << text;
        }
    }
    // The inputs must reach the accepting paths too, or the test proves little.
    EXPECT_GT(acceptedLists, 0);
}

}  // namespace
