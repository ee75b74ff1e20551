// The readers of the game server's answers and the form bodies of its requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/game_server.h"
#include "online/race_list.h"

namespace {

using online::RaceListKind;

// A record of the nine fields with the given id and total; the rest plausible.
std::string record(const std::string& id, int total, const std::string& track = "3",
                   const std::string& laps = "5", const std::string& kart = "7",
                   const std::string& side = "2", const std::string& time = "5400") {
    // The parameters are not in the order of the text: the time comes last in the call, so that
    // most callers can leave it out, but third in the record. The sixth and eighth fields are
    // fixed. record("a", 3) gives "a,3,5400,5,7,x,2,Racer,3".
    return id + "," + track + "," + time + "," + laps + "," + kart + ",x," + side + ",Racer," +
           std::to_string(total);
}

// Joins records with "/" between them and none at either end, so callers add outer separators
// themselves. The ids run from r1 to r<count>, which lets a test tell the last record from the
// others; every record carries the same total.
std::string records(int count, int total) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) text += "/";
        text += record("r" + std::to_string(i), total);
    }
    return text;
}

TEST(RaceList, ReadsOneToFiveRecordsWithOptionalOuterSeparators) {
    for (int count = 1; count <= 5; ++count) {
        for (std::string text :
             {records(count, 12), "/" + records(count, 12) + "/", records(count, 12) + "/"}) {
            for (auto kind : {RaceListKind::ByTrack, RaceListKind::ByUserName}) {
                auto list = online::parseRaceList(text, kind);
                // An assertion rather than an expectation, because the lines below dereference the
                // optional and must not run on a refused answer.
                ASSERT_TRUE(list) << text;
                ASSERT_EQ(list->records.size(), static_cast<std::size_t>(count)) << text;
                EXPECT_EQ(list->total, 12);
                // The last id shows that the order is kept and that a closing "/" adds no empty
                // record at the end.
                EXPECT_EQ(list->records.back().raceId, "r" + std::to_string(count));
            }
        }
    }
    // Track, laps and kart sit at the top of their ranges here, and every argument differs from
    // its default in record(), so a field that was not read from the text would show.
    auto list = online::parseRaceList(record("id-9", 4, "10", "10", "13", "1", "8765"),
                                      RaceListKind::ByUserName);
    ASSERT_TRUE(list);
    const auto& r = list->records[0];
    EXPECT_EQ(r.raceId, "id-9");
    EXPECT_EQ(r.track, 10);
    EXPECT_EQ(r.timeFrames, 8765);
    EXPECT_EQ(r.laps, 10);
    EXPECT_EQ(r.kart, 13);
    EXPECT_EQ(r.side, 1);
    EXPECT_EQ(r.userName, "Racer");
    EXPECT_EQ(r.total, 4);
}

TEST(RaceList, TotalIsThatOfTheLastRecord) {
    // The two records disagree on purpose: a reader that kept the first total would give 40, and
    // one that added them up 49.
    auto list =
        online::parseRaceList(record("a", 40) + "/" + record("b", 9), RaceListKind::ByTrack);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->total, 9);
}

TEST(RaceList, NoRace) {
    for (auto kind : {RaceListKind::ByTrack, RaceListKind::ByUserName}) {
        // "NAN" is a valid answer with no records, which is not the same as a refused one: the
        // optional is set and the list in it is empty.
        auto list = online::parseRaceList("NAN", kind);
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->records.empty());
        EXPECT_EQ(list->total, 0);
    }
    // Only the search by user name reads an empty answer as "no race".
    EXPECT_TRUE(online::parseRaceList("", RaceListKind::ByUserName));
    EXPECT_FALSE(online::parseRaceList("", RaceListKind::ByTrack));
}

TEST(RaceList, RefusesAnswersOfTheWrongForm) {
    // The base is "a,3,5400,5,7,x,2,Racer,3". Cutting three characters leaves "...,2,Race", eight
    // fields; cutting after the last comma keeps nine fields with an empty total.
    const std::string good = record("a", 3);
    // Each text must fail for both kinds of list. That is why the empty answer and bad tracks or
    // laps are not among them: one of the two kinds takes those, and they have tests of their own.
    const std::string cases[] = {
        "nan",
        "NAN ",
        " NAN",
        "NAN/",
        "/",
        "//",
        "<html><body>500 Internal Server Error</body></html>",
        good.substr(0, good.size() - 3),      // truncated: a field short
        good.substr(0, good.rfind(',') + 1),  // truncated: empty total
        good + ",extra",                      // ten fields
        good + "//" + good,                   // an empty record between
        records(6, 30),                       // more than a page
        ",3,5400,5,7,x,2,Racer,3",            // empty race id
        record("a", 3, "3", "5", "0"),
        record("a", 3, "3", "5", "14"),  // kart
        record("a", 3, "3", "5", "7", "0"),
        record("a", 3, "3", "5", "7", "3"),          // side
        record("a", 3, "3", "5", "7", "2", "12.5"),  // times are whole
        record("a", 3, "3", "5", "7", "2", "-1"),
        record("a", 3, "3", "5", "7", "2", "nan"),
        record("a", 3, "3", "5", "7", "2", "1e3"),
        record("a", 3, "3", "5", "7", "2", "99999999999999999999"),  // beyond any number
        record("a", 3, "3", "5", "7", "2", "0"),  // times an upload may carry: 1..9000
        record("a", 3, "3", "5", "7", "2", "9001"),
        record("a", 3, "3", "5", "7", "2", "10000000000000000"),
        "a,3,5400,5,7,x,2,Racer,5000000001",  // a total past the last page a request reaches
        "a,3,5400,5,7,x,2,Racer,10000000000",
        "a,3,5400,5,7,x,2," + std::string(101, 'n') + ",3",  // a name the server cannot keep
        "a,3,5400,5,7,x,2," + std::string(300000, 'n') + ",3",
        "a,3,5400,5,7,x,2,Racer,NAN",
        "a,3,5400,5,7,x,2,Racer, 3",
        "a,3,5400,5,7,x,2,Racer,+3",
        good + "/" + record("b", 3, "3", "5", "99"),  // one bad record spoils the answer
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(online::parseRaceList(text, RaceListKind::ByTrack)) << text;
        EXPECT_FALSE(online::parseRaceList(text, RaceListKind::ByUserName)) << text;
    }
}

TEST(RaceList, TimesTotalsAndNamesAtTheirLimitsAreTaken) {
    // The second record is written out by hand because record() has a fixed name and takes its
    // total as an int, which need not hold 5000000000.
    auto list =
        online::parseRaceList(record("a", 3, "3", "5", "7", "2", "1") + "/" + "b,3,9000,5,7,x,2," +
                                  std::string(100, 'n') + ",5000000000",
                              RaceListKind::ByTrack);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->records[0].timeFrames, 1);
    EXPECT_EQ(list->records[1].timeFrames, 9000);
    EXPECT_EQ(list->records[1].userName, std::string(100, 'n'));
    EXPECT_EQ(list->total, 5'000'000'000);
    // At five records a page, 5000000000 records fill exactly 1000000000 pages, the highest page
    // number. One more record would need a page beyond it, which is why 5000000001 is refused
    // above.
    EXPECT_EQ(online::pageCount(list->total), online::kMaxListPage);
}

TEST(ServerNames, AreCleanedAsTypedNamesAndHeldToTheServersCap) {
    struct Case {
        std::string sent, kept;
    };
    // Some literals are in two parts because a hex escape takes every hex digit that follows:
    // "\xae" directly before "evil" would swallow the "e". The name with a zero byte needs its
    // explicit length, or it would end at that byte. Of an escape sequence only the control byte
    // goes; "[31m" is plain text and stays.
    const Case cases[] = {
        {"Racer 7", "Racer 7"},
        {std::string("Ra\0cer", 6), "Racer"},
        {"\x1b[31mRed\x1b[0m", "[31mRed[0m"},
        {"\xe2\x80\xae"
         "evil",
         "evil"},                 // a right-to-left override
        {"ab\xff\xc3", "ab"},     // bytes that are not UTF-8
        {"\"Q'uo\"te", "Quote"},  // no "," or "/": those part the list
        {"Gr\xc3\xbc\xc3\x9f"
         "e",
         "Gr\xc3\xbc\xc3\x9f"
         "e"},
    };
    for (const Case& c : cases) {
        // Comparing the optional with a string also checks that it is set. The same name then goes
        // through both readers, which must clean it in the same way.
        EXPECT_EQ(online::cleanServerName(c.sent), c.kept) << c.sent;
        auto account = online::parseSignupAnswer("57," + c.sent);
        ASSERT_TRUE(account) << c.sent;
        EXPECT_EQ(account->userName, c.kept);
        auto list =
            online::parseRaceList("a,3,5400,5,7,x,2," + c.sent + ",1", RaceListKind::ByUserName);
        ASSERT_TRUE(list) << c.sent;
        EXPECT_EQ(list->records[0].userName, c.kept);
    }
    EXPECT_TRUE(online::cleanServerName(std::string(100, 'x')));
    // A name over the cap is refused, not shortened, and takes the whole sign-up answer with it.
    for (std::size_t size : {101, 100'000, 300'000}) {
        EXPECT_FALSE(online::cleanServerName(std::string(size, 'x'))) << size;
        EXPECT_FALSE(online::parseSignupAnswer("57," + std::string(size, 'x'))) << size;
    }
}

TEST(RaceList, TrackAndLapsAreCheckedOnlyWhereTheyAreShown) {
    // The "x" and the empty laps show that a search by track does not even need these fields to be
    // numbers, while a search by user name refuses the whole answer for them.
    for (auto [track, laps] : std::vector<std::pair<std::string, std::string>>{
             {"0", "5"}, {"11", "5"}, {"x", "5"}, {"3", "7"}, {"3", "0"}, {"3", ""}}) {
        std::string text = record("a", 1, track, laps);
        EXPECT_TRUE(online::parseRaceList(text, RaceListKind::ByTrack)) << text;
        EXPECT_FALSE(online::parseRaceList(text, RaceListKind::ByUserName)) << text;
    }
}

TEST(RaceList, Pages) {
    struct Case {
        std::int64_t total;
        int page;
        std::int64_t pages;
        bool next;
    };
    // Pages round up: 11 records make 3 pages, so page 2 has a next one and page 3 has none. With
    // no records there are 0 pages, and page 1 still has no next.
    for (auto c :
         {Case{0, 1, 0, false}, Case{5, 1, 1, false}, Case{6, 1, 2, true}, Case{10, 1, 2, true},
          Case{10, 2, 2, false}, Case{11, 2, 3, true}, Case{11, 3, 3, false}}) {
        EXPECT_EQ(online::pageCount(c.total), c.pages) << c.total;
        EXPECT_EQ(online::hasNextPage(c.total, c.page), c.next) << c.total << " " << c.page;
    }
}

TEST(RaceRecord, ReadsPlainDecimalsAndAClosingSlash) {
    // Two samples of four numbers each. The pieces stay texts as sent, and the closing "/" is kept
    // as a piece of its own.
    auto closed = online::parseRaceRecord("0,-1.25,270,12,3.5,0,271.75,13,/");
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, (std::vector<std::string>{"0", "-1.25", "270", "12", "3.5", "0", "271.75",
                                                 "13", "/"}));
    // The last comma ends the fourth number and does not start an empty fifth piece.
    auto open = online::parseRaceRecord("1,2,3,4,");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->size(), 4u);
    // One whole sample is enough; the fifth number may begin a second sample that is never
    // completed.
    EXPECT_TRUE(online::parseRaceRecord("1,2,3,4,5,"));
}

TEST(RaceRecord, RefusesHostileRecords) {
    // Most cases have enough fields, so that the form of one number or the place of the "/" is
    // what fails, not the count. Exponents are refused even when the value is small, as in "1e5",
    // and the "/" must be a field of its own, so "4/" fails.
    const std::string cases[] = {
        "",
        "/",
        ",/",
        "1,nan,270,3,/",
        "1,2,inf,3,/",
        "1,2,270,1e999,/",
        "1,-inf,3,4,",
        "1,2,NaN,4,",
        "1,1e5,3,4,",
        "1,+2,3,4,",
        "1, 2,3,4,",
        "1,2,,4,",
        "1,/,3,4,",
        "1,2,3,4/",
        "1,2,3,4,/,/",
        "5,",  // less than one whole sample
        "5,/",
        "1,2,3,",
        "1,2,3,/",
        "1,0x10,3,4,",
        "1,.,3,4,",
        "1,-,3,4,",
        "1," + std::string(400, '9') + ",3,4,",  // beyond a double
        "<html>not found</html>",
    };
    for (const std::string& text : cases) EXPECT_FALSE(online::parseRaceRecord(text)) << text;
}

TEST(RaceRecord, SizeIsCapped) {
    // Fills up in steps of four bytes and stops at most three bytes below the cap, so a long but
    // allowed record is shown to pass.
    std::string text;
    while (text.size() + 4 <= online::kMaxRaceRecordBytes) text += "1.5,";
    EXPECT_TRUE(online::parseRaceRecord(text));
    text += std::string(online::kMaxRaceRecordBytes + 1 - text.size(), '1');
    text.back() = ',';
    EXPECT_FALSE(online::parseRaceRecord(text));
}

TEST(SignupAnswer, ReadsTheAccountAndRefusesTheRest) {
    auto both = online::parseSignupAnswer("4711,Racer 7");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->userId, 4711);
    EXPECT_EQ(both->userName, "Racer 7");
    // The comma is required but the name is not: "12," is an account without a name, while "57"
    // alone is refused below.
    auto unnamed = online::parseSignupAnswer("12,");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->userId, 12);
    EXPECT_EQ(unnamed->userName, "");
    // Fifteen digits are the longest id taken; the sixteen digits of 1000000000000000 are refused
    // below. An id must also be above 0, the value the upload tests store for a player without an
    // account.
    EXPECT_EQ(online::parseSignupAnswer("999999999999999,x")->userId, 999999999999999);
    for (std::string text : {"", ",", ",Racer", ",57", "57", "0,Racer", "-3,Racer", "abc,Racer",
                             "4.5,Racer", "1e3,Racer", " 12,Racer", "12 ,Racer", "NAN", "12,a,b",
                             "12,a,", "1000000000000000,x", "<html>500</html>"})
        EXPECT_FALSE(online::parseSignupAnswer(text)) << text;
}

TEST(NameChangeAnswer, OnlyZeroIsAccepted) {
    // The answer is compared as an exact text, not as a number: "00" and "0\n" count as taken, and
    // so does an empty answer.
    EXPECT_EQ(online::readNameChangeAnswer("0"), online::NameChange::Accepted);
    for (std::string text : {"", "1", "0 ", "00", "taken", "0\n"})
        EXPECT_EQ(online::readNameChangeAnswer(text), online::NameChange::Taken) << text;
}

TEST(FormBodies, FieldsInOrderAndNamesAsOneValue) {
    // A space becomes "+", so a typed "+" has to become "%2B" or the two could not be told apart.
    EXPECT_EQ(online::formEncode("a&b=c+d%e f~*-._Z9"), "a%26b%3Dc%2Bd%25e+f%7E*-._Z9");
    EXPECT_EQ(online::formEncode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(online::signupBody(0), "userid=0&game=User");
    // Without the escapes, the "&" and "=" in the name would start a field of their own in the
    // body.
    EXPECT_EQ(online::nameChangeBody(77, "Me & You=+%"),
              "userid=77&game=User&username=Me+%26+You%3D%2B%25");
    EXPECT_EQ(online::racesByTrackBody(10, 5, 3), "CurrentTrack=10&NumLaps=5&Page=3");
    EXPECT_EQ(online::racesByUserBody("A b", 1), "UserName=A+b&Page=1");
    // In the address a space is "%20", not the "+" of the form bodies.
    EXPECT_EQ(online::downloadUrl("http://h:8/drovik/", "a b&c=/?#%"),
              "http://h:8/drovik/download.php?RaceID=a%20b%26c%3D%2F%3F%23%25");

    // The values are given by position: user id, track, laps, kart, time, start side. Reordering
    // the members would still compile and send them under the wrong names.
    online::RaceUploadFields race{55, 4, 10, 12, 9876, 2};
    // The file's text goes in as passed, without formEncode, so its "+", "/" and "=" stay as they
    // are.
    EXPECT_EQ(online::uploadBody("ab+/c=", "data.txt", race),
              "image_file=ab+/c=&image_filename=data.txt&game=Race&userid=55&track=4&numlaps=10"
              "&kart=12&timer=9876&startside=2");
    // Without race fields the body ends after the file name, and an empty file still sends its
    // key.
    EXPECT_EQ(online::uploadBody("", "data.txt", std::nullopt),
              "image_file=&image_filename=data.txt");
}

TEST(FormBodies, UploadStartSide) {
    struct Case {
        int session, downloadedSide, expected;
    };
    // Session 4 gives side 1 whatever the downloaded side was. Session 3 gives the side opposite
    // the downloaded drive: 1 becomes 2, and 2 becomes 1.
    for (auto c : {Case{4, 1, 1}, Case{4, 2, 1}, Case{3, 1, 2}, Case{3, 2, 1}})
        EXPECT_EQ(online::uploadStartSide(c.session, c.downloadedSide), c.expected)
            << c.session << " " << c.downloadedSide;
}

}  // namespace
