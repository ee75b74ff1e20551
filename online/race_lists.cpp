/*
 * Runs the two race list screens, by track and by user name, which share rows, paging and request
 * handling. create builds the controls of the current mode and then the paging buttons and rows,
 * which start out inactive and hidden. A choice by the player calls remember, changes the page and
 * calls send; the answer arrives in onList, which fills the rows or puts the remembered paging
 * back. remember has to run before the page or the button states change. Tapping a filled row puts
 * its race into the game's globals and leaves for the download scene through leave, which also
 * cancels a request still out.
 */
#include "online/race_lists.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "online/register.h"
#include "screens/clean_name.h"
#include "screens/text_fit.h"
#include "startup/assets.h"

namespace online {

namespace {

constexpr int kTracks = 10;
constexpr int kShortRace = 5, kLongRace = 10;
constexpr int kFramesPerSecond = 30;

// The top row of `downloadrace`: the ten track icons and the selected track's title.
constexpr double kIconY = 20, kIconWidth = 42, kIconHeight = 30, kFirstIconX = 24,
                 kIconSpacing = 48;
constexpr double kDimAlpha = 0.5;
constexpr double kTrackTitleX = 180, kTrackTitleY = 55, kTrackTitleWidth = 90,
                 kTrackTitleHeight = 25;

// The top of `searchrace`: its title and the name field.
constexpr double kSearchTitleX = 240, kSearchTitleY = 20, kSearchTitleWidth = 240,
                 kSearchTitleHeight = 40;
constexpr double kFieldX = 180, kFieldY = 56, kFieldWidth = 240, kFieldHeight = 30;
constexpr double kFieldFontSize = 17;

// The right-hand column: laps (or search), the hint, paging, back.
constexpr double kColumnX = 420;
constexpr double kLapsY = 90, kLapsWidth = 90, kLapsHeight = 40;
constexpr double kHintY = 135, kHintFontSize = 10;
constexpr double kEdgeMargin = 6;  // the hint keeps this inside the screen's edge
constexpr double kPagingLeftX = 395, kPagingRightX = 445, kPagingUpY = 182, kPagingDownY = 226,
                 kPagingSide = 40;
constexpr double kBackY = 270, kBackWidth = 90, kBackHeight = 40;

// The five rows.
constexpr double kFirstRowY = 90, kRowSpacing = 38, kBoxHeight = 34;
constexpr double kRowFontSize = 13;
// x is the centre of a box, not its left edge: {165, 200} runs from 65 to 265. buildRows and fill
// derive the edges from it.
struct BoxLayout {
    double x, width;
};
constexpr BoxLayout kTrackBoxes[3] = {{40, 40}, {165, 200}, {310, 80}};
constexpr BoxLayout kSearchBoxes[3] = {{50, 80}, {180, 170}, {310, 80}};
constexpr double kKartInset = 18, kNameInset = 36;
constexpr double kNameRightInset = 4;  // a long name ends this far inside its box
constexpr double kKartScale = 0.35, kKartRotation = 90;
// Thirteen frames of 60 take 780 of the sheet's 800 pixels in width, so they fit in one row.
constexpr int kKartFrameWidth = 60, kKartFrameHeight = 80, kKartFrames = 13;
constexpr int kKartSheetWidth = 800, kKartSheetHeight = 600;
constexpr double kFlagInset = 18, kFlagWidth = 30, kFlagHeight = 24, kLapsTextInset = 58;
const engine::Color kBoxColour{0.15, 0.15, 0.15, 1};

void storeAndSave(engine::Box& scores, const char* key, double value) {
    scores.store(key, value);
    scores.save();  // a failed save says so on the console and goes with the next one
}

// The line under the controls that says what a tap on a row does.
void addHint(engine::Stage& stage, engine::Group& group, const char* text) {
    engine::TextOptions hint;
    hint.text = text;
    hint.x = kColumnX;
    hint.y = kHintY;
    hint.fontSize = kHintFontSize;
    hint.align = engine::TextAlign::Center;
    // The text is created first because its width is needed to place it.
    auto made = stage.newText(group, hint);
    made->name = "hint";
    // Centred under the column as far as the screen's edge allows.
    made->x = std::min(kColumnX, stage.contentWidth() - kEdgeMargin - made->width() / 2);
}

}  // namespace

// 2000 frames are 66.67 seconds: 1 whole minute, and a rest of 6.67 that is then rounded down.
std::string onlineTimeText(std::int64_t frames) {
    const double seconds = static_cast<double>(frames) / kFramesPerSecond;
    const double minutes = std::floor(seconds / 60);
    // Exact minutes would round down below zero.
    const double rest = std::max(0.0, screens::roundDown(seconds - 60 * minutes, 1));
    return screens::numberText(minutes) + "m " + screens::numberText(rest) + "s";
}

// Keeps the kart within the frames of the icon sheet; any other number becomes kart 2. fill and
// tapRow both use it, so the kart shown in a row is the one raced against.
int opponentKart(int kart) {
    return kart >= 1 && kart <= kKartFrames ? kart : 2;
}

std::shared_ptr<engine::Group> RaceLists::create(engine::SceneContext& context) {
    // Tap handlers and server answers reach the stage, the owner and the scene manager through
    // this pointer after create has returned, so the context must outlive them.
    context_ = &context;
    auto group = std::make_shared<engine::Group>();
    engine::Box& scores = game_.scores();
    track_ = static_cast<int>(screens::storedWhole(scores, "CurrentTrack", 1));
    // A stored number outside 1..10 would match no icon and no title, so it falls back to the
    // first track.
    if (track_ < 1 || track_ > kTracks) track_ = 1;
    laps_ = static_cast<int>(screens::storedWhole(scores, "NumLapsMulti", kLongRace));

    screens::FrameOptions frameOptions;
    frameOptions.coins = false;
    // The frame's own back button is off because the screen places one in its right-hand column.
    // The frame's back action and that button both end in leave.
    frameOptions.backButton = false;
    frame_ = std::make_unique<screens::ScreenFrame>(context, game_, *group, frameOptions);
    frame_->setBack([this] { leave(kMultiScene); });
    auto back = context.stage.newImage(*group, std::string(assets::common::kBack2), kColumnX,
                                       kBackY, kBackWidth, kBackHeight);
    back->name = "back";
    screens::onTap(back, [this] { leave(kMultiScene); });

    if (mode_ == Mode::ByTrack)
        buildTrackControls(context, *group);
    else
        buildSearchControls(context, *group);
    // Paging buttons and rows must exist before the first request, since its answer writes to
    // both.
    buildPaging(context, *group);
    buildRows(context, *group);

    // The search waits for a name; the list by track asks at once.
    if (mode_ == Mode::ByTrack) send();
    return group;
}

// Creates the dimming cover and title of the ten tracks once; selectTrack later only switches
// their visibility. The arrays are indexed by track number, so slot 0 stays unused.
void RaceLists::buildTrackControls(engine::SceneContext& context, engine::Group& group) {
    engine::Stage& stage = context.stage;
    for (int t = 1; t <= kTracks; ++t) {
        const auto i = static_cast<std::size_t>(t);
        const double x = kFirstIconX + kIconSpacing * (t - 1);
        trackIcons_[i] =
            stage.newImage(group, assets::trackIcon(t), x, kIconY, kIconWidth, kIconHeight);
        trackIcons_[i]->name = "track" + std::to_string(t);
        screens::onTap(trackIcons_[i], [this, t] { selectTrack(t); });
        trackDims_[i] = stage.newRect(group, x, kIconY, kIconWidth, kIconHeight);
        trackDims_[i]->fill = {0, 0, 0, 1};
        trackDims_[i]->alpha = kDimAlpha;
        trackDims_[i]->isVisible = t != track_;
        trackTitles_[i] = stage.newImage(group, assets::trackTitle(t), kTrackTitleX, kTrackTitleY,
                                         kTrackTitleWidth, kTrackTitleHeight);
        trackTitles_[i]->name = "title" + std::to_string(t);
        trackTitles_[i]->isVisible = t == track_;
    }

    lapsToggle_ = std::make_unique<screens::Toggle>(
        context, group,
        std::vector<std::string>{assets::lapsButton(kShortRace), assets::lapsButton(kLongRace)},
        kColumnX, kLapsY, kLapsWidth, kLapsHeight, laps_ == kShortRace ? 1 : 2, [this](int state) {
            // 5 becomes 10, any other number 5.
            laps_ = state == 1 ? kShortRace : kLongRace;
            // The number of laps is saved as soon as it is switched, whatever becomes of the
            // request. The track is stored only when a race is picked in tapRow.
            storeAndSave(game_.scores(), "NumLapsMulti", laps_);
            remember();
            page_ = 1;
            send();
        });
    for (std::size_t k = 0; k < lapsToggle_->images().size(); ++k)
        lapsToggle_->images()[k]->name = k == 0 ? "laps5" : "laps10";

    addHint(stage, group, "Tap the user you want\nto download and race!");
}

void RaceLists::buildSearchControls(engine::SceneContext& context, engine::Group& group) {
    engine::Stage& stage = context.stage;
    stage
        .newImage(group, std::string(assets::online::kTitleSearch), kSearchTitleX, kSearchTitleY,
                  kSearchTitleWidth, kSearchTitleHeight)
        ->name = "title";

    engine::NativeUi& ui = game_.app().ui();
    field_ = ui.newTextField(context.owner, group, kFieldX, kFieldY, kFieldWidth, kFieldHeight);
    field_->groupPtr()->name = "nameField";
    field_->setFont("bold");
    field_->setFontSize(kFieldFontSize);
    field_->setTextColor({0, 0, 0, 1});
    // Submitting on the keyboard only closes it; the search itself starts from the button.
    field_->setListener([&ui](const engine::TextFieldEvent& event) {
        if (event.phase == engine::TextFieldPhase::Submitted) ui.setKeyboardFocus(nullptr);
    });

    auto button = stage.newImage(group, std::string(assets::online::kSearchButton), kColumnX,
                                 kLapsY, kLapsWidth, kLapsHeight);
    button->name = "search";
    screens::onTap(button, [this] { search(); });

    addHint(stage, group, "Tap the race you want\nto download and race!");
}

void RaceLists::buildPaging(engine::SceneContext& context, engine::Group& group) {
    struct Place {
        std::string_view image;
        const char* name;
        double x, y;
    };
    // The order must match PagingButton, because the index is cast to it for the tap handler and
    // the button state.
    const Place places[kPagingButtons] = {
        {assets::online::kPageUp, "previous", kPagingLeftX, kPagingUpY},
        {assets::online::kPageFirst, "first", kPagingRightX, kPagingUpY},
        {assets::online::kPageDown, "next", kPagingLeftX, kPagingDownY},
        {assets::online::kPageLast, "last", kPagingRightX, kPagingDownY},
    };
    for (int b = 0; b < kPagingButtons; ++b) {
        const Place& place = places[b];
        auto& button = paging_[static_cast<std::size_t>(b)];
        button = context.stage.newImage(group, std::string(place.image), place.x, place.y,
                                        kPagingSide, kPagingSide);
        button->name = place.name;
        screens::onTap(button, [this, b] { page(static_cast<PagingButton>(b)); });
        // Inactive until an answer tells which pages exist; page ignores taps on inactive buttons.
        setActive(static_cast<PagingButton>(b), false);
    }
}

// Creates the row objects once, and fill reuses them for later pages. Only the list by track has a
// number, and only the search has a flag and a laps text; the pointers not used in a mode stay
// empty, which fill and hideRow test.
void RaceLists::buildRows(engine::SceneContext& context, engine::Group& group) {
    engine::Stage& stage = context.stage;
    const BoxLayout* boxes = mode_ == Mode::ByTrack ? kTrackBoxes : kSearchBoxes;
    const engine::SheetOptions sheet{kKartFrameWidth, kKartFrameHeight, kKartFrames,
                                     kKartSheetWidth, kKartSheetHeight};
    for (int r = 0; r < kRows; ++r) {
        Row& row = rows_[static_cast<std::size_t>(r)];
        const std::string prefix = "row" + std::to_string(r + 1);
        const double y = kFirstRowY + kRowSpacing * r;
        static const char* const kBoxNames[3] = {"NumberBox", "NameBox", "TimeBox"};
        for (std::size_t b = 0; b < 3; ++b) {
            row.boxes[b] = stage.newRect(group, boxes[b].x, y, boxes[b].width, kBoxHeight);
            row.boxes[b]->fill = kBoxColour;
            row.boxes[b]->alpha = kShownBoxAlpha;
            row.boxes[b]->name = prefix + kBoxNames[b];
            // The handler holds the row's index, not a race, so a tap reads whatever record the
            // row has at that moment.
            screens::onTap(row.boxes[b], [this, r] { tapRow(r); });
        }
        engine::TextOptions text;
        text.fontSize = kRowFontSize;
        text.y = y;
        text.align = engine::TextAlign::Center;

        const double numberLeft = boxes[0].x - boxes[0].width / 2;
        if (mode_ == Mode::ByTrack) {
            text.x = boxes[0].x;
            row.number = stage.newText(group, text);
            row.number->name = prefix + "Number";
        } else {
            // Track 1 is only a placeholder that gives the flag its place and name; fill replaces
            // the image. In the search layout numberLeft is 50 - 40 = 10, so the flag is centred
            // at 28 and the laps text at 68.
            row.flag = stage.newImage(group, assets::trackFlag(1), numberLeft + kFlagInset, y,
                                      kFlagWidth, kFlagHeight);
            row.flag->name = prefix + "Flag";
            text.x = numberLeft + kLapsTextInset;
            row.laps = stage.newText(group, text);
            row.laps->name = prefix + "Laps";
        }

        // By track the left edge is 165 - 100 = 65, which puts the kart at 83 and the start of the
        // name at 101. In the search these are 95, 113 and 131.
        const double nameLeft = boxes[1].x - boxes[1].width / 2;
        row.kart = stage.newSprite(group, std::string(assets::common::kKartIcons), sheet,
                                   {{.name = "karts", .start = 1, .count = kKartFrames}},
                                   nameLeft + kKartInset, y);
        row.kart->xScale = row.kart->yScale = kKartScale;
        row.kart->rotation = kKartRotation;
        row.kart->name = prefix + "Kart";
        text.x = nameLeft + kNameInset;
        text.align = engine::TextAlign::Left;
        row.name = stage.newText(group, text);
        // With the anchor at 0, x is the left end of the name and the text grows to the right. The
        // width calculation in fill depends on this.
        row.name->anchorX = 0;
        row.name->name = prefix + "Name";

        text.x = boxes[2].x;
        text.align = engine::TextAlign::Center;
        row.time = stage.newText(group, text);
        row.time->name = prefix + "Time";
    }
    hideRows();
}

// Tapping the track already selected is not filtered out: it asks for its first page again.
void RaceLists::selectTrack(int track) {
    track_ = track;
    for (int t = 1; t <= kTracks; ++t) {
        const auto i = static_cast<std::size_t>(t);
        trackDims_[i]->isVisible = t != track_;
        trackTitles_[i]->isVisible = t == track_;
    }
    // The paging buttons keep their states while this request is out.
    remember();
    page_ = 1;
    send();
}

void RaceLists::search() {
    engine::NativeUi& ui = game_.app().ui();
    ui.setKeyboardFocus(nullptr);
    // leave drops the field, so an empty pointer is read as an empty name. The name is kept in
    // searched_ so that paging goes on with the name searched for, even if the field has been
    // edited since.
    searched_ = screens::CleanName(field_ ? field_->text() : "");
    // Shows the player the name as it is really sent, after cleaning.
    if (field_) field_->setText(searched_);
    remember();
    page_ = 1;
    send();
}

void RaceLists::page(PagingButton button) {
    // Tested before remember, so that an ignored tap does not replace the remembered state.
    if (!active_[button]) return;
    remember();
    switch (button) {
        case kPrevious:
            page_ = page_ - 1;
            break;
        case kFirst:
            page_ = 1;
            break;
        case kNext:
            page_ = page_ + 1;
            break;
        case kLast:
            // total_ comes from the last list shown: 11 races lead to page 3. The limit on totals
            // in parseRecord keeps the result within an int.
            page_ = static_cast<int>(pageCount(total_));
            break;
        default:
            break;
    }
    // pageCount gives 0 for a total of 0, while pages count from 1.
    if (page_ < 1) page_ = 1;
    // Blocks further paging until the answer is in. fill then sets the buttons from the new total,
    // or onList restores the states that remember took before this line.
    for (int b = 0; b < kPagingButtons; ++b) setActive(static_cast<PagingButton>(b), false);
    send();
}

// Holds the page and the button states for a failed request. Track, laps and searched name are not
// part of it and keep their new values after a failure.
void RaceLists::remember() {
    remembered_ = Remembered{page_, active_};
}

void RaceLists::send() {
    // The answer of the request still out would come back for an older choice.
    if (request_ != engine::kNoRequest) server_->cancel(request_);
    // The screen stays live meanwhile: a new choice sends a new request.
    game_.app().ui().setActivityIndicator(true, engine::NativeUi::Indicator::Passive);
    // A failure the client reports without a request (no server address) cannot be cancelled.
    const std::uint64_t sent = ++sent_;
    auto handler = [this, sent](std::optional<RaceList> list) {
        // If request 1 is out and a new choice raises sent_ to 2, an answer carrying 1 stops here
        // and touches neither request_ nor the screen.
        if (sent != sent_) return;
        // Cleared before the answer is handled, so that a later send or leave does not try to
        // cancel a finished request.
        request_ = engine::kNoRequest;
        onList(list);
    };
    const engine::OwnerId owner = context_->owner;
    // The same handler serves both queries; after this point only the mode tells the two lists
    // apart.
    request_ = mode_ == Mode::ByTrack ? server_->racesByTrack(owner, track_, laps_, page_, handler)
                                      : server_->racesByUser(owner, searched_, page_, handler);
}

// Takes three outcomes: nothing is a failure, an empty list means no race matches, and anything
// else is shown. The activity indicator that send switched on goes off in all three.
void RaceLists::onList(const std::optional<RaceList>& list) {
    engine::NativeUi& ui = game_.app().ui();
    if (!list) {
        // Nothing is remembered yet when the first request of the list by track fails; page 1 and
        // the inactive buttons then stay. Otherwise the paging steps back: if "next" on page 2
        // fails, page_ returns from 3 to 2 and "next" can be tapped again.
        if (remembered_) {
            page_ = remembered_->page;
            active_ = remembered_->active;
            for (int b = 0; b < kPagingButtons; ++b)
                setActive(static_cast<PagingButton>(b), active_[static_cast<std::size_t>(b)]);
        }
        // The rows are not restored with the page. They are emptied, so no race can be picked
        // until a list arrives.
        hideRows();
        ui.setActivityIndicator(false);
        ui.showAlert(context_->owner, "Network Error", "Error loading data, Please try again.",
                     {"OK"}, {});
        return;
    }
    if (list->records.empty()) {
        hideRows();
        // The list by track just shows no rows; only a search for a name tells the player that
        // nothing was found.
        if (mode_ == Mode::ByUserName)
            ui.showAlert(context_->owner, "No Races Found",
                         "No races found with that UserName, Please try again.", {"OK"}, {});
    } else {
        fill(*list);
    }
    ui.setActivityIndicator(false);
}

// Puts the records into the rows in the order received, hides the rows left over and then sets the
// paging buttons from the total.
void RaceLists::fill(const RaceList& list) {
    for (int r = 0; r < kRows; ++r) {
        Row& row = rows_[static_cast<std::size_t>(r)];
        if (r >= static_cast<int>(list.records.size())) break;
        const RaceListRecord& record = list.records[static_cast<std::size_t>(r)];
        // The row keeps its own copy of the record, which is what tapRow reads after the list is
        // gone.
        row.record = record;
        for (auto& box : row.boxes) box->isVisible = true;
        if (row.number) {
            // Numbers run on across pages: the first row of page 3 is 5 * 2 + 0 + 1 = 11. The
            // 64-bit factor keeps very high pages from overflowing.
            row.number->text = std::to_string(std::int64_t{kRacesPerPage} * (page_ - 1) + r + 1);
            row.number->isVisible = true;
        }
        if (row.flag) {
            // A fresh flag for this record's track.
            auto flag =
                context_->stage.newImage(*row.flag->parent(), assets::trackFlag(record.track),
                                         row.flag->x, row.flag->y, kFlagWidth, kFlagHeight);
            // The new flag takes its parent, place and name from the old one, so the old flag is
            // removed only after they have been read.
            flag->name = row.flag->name;
            row.flag->removeSelf();
            row.flag = flag;
            row.laps->text = "(" + std::to_string(record.laps) + "L)";
            row.laps->isVisible = true;
        }
        // The full name is set again before shortening, because the text object may still hold the
        // cut name of an earlier page.
        row.name->text = record.userName;
        const BoxLayout& nameBox = (mode_ == Mode::ByTrack ? kTrackBoxes : kSearchBoxes)[1];
        // The room runs from the start of the name to 4 inside the right edge of the box: 265 - 4
        // - 101 = 160 by track, 265 - 4 - 131 = 130 in the search.
        screens::shortenToWidth(*row.name,
                                nameBox.x + nameBox.width / 2 - kNameRightInset - row.name->x);
        row.name->isVisible = true;
        row.time->text = onlineTimeText(record.timeFrames);
        row.time->isVisible = true;
        row.kart->setFrame(opponentKart(record.kart));
        row.kart->isVisible = true;
        engine::console(record.raceId + ".txt");
        engine::console("RoundAmount:" +
                        screens::numberText(std::floor(static_cast<double>(record.timeFrames) /
                                                       kFramesPerSecond / 60)));
    }
    // With three records this hides the rows from index 3 on, which may still show an earlier
    // page.
    for (std::size_t r = list.records.size(); r < rows_.size(); ++r) hideRow(rows_[r]);
    total_ = list.total;
    // With 11 races, page 2 has a next page since 11 > 10, but page 3 has none since 11 is not
    // above 15.
    const bool more = hasNextPage(total_, page_);
    setActive(kNext, more);
    setActive(kLast, more);
    setActive(kPrevious, page_ > 1);
    setActive(kFirst, page_ > 1);
}

void RaceLists::hideRows() {
    for (Row& row : rows_) hideRow(row);
}

void RaceLists::hideRow(Row& row) {
    // Dropping the record is what disables the row: tapRow does nothing without one, whether or
    // not the boxes are visible.
    row.record.reset();
    for (auto& box : row.boxes) box->isVisible = false;
    // Which of the texts exist depends on the mode, hence the test of the pointer before use.
    for (auto* text : {&row.number, &row.name, &row.time, &row.laps})
        if (*text) (*text)->isVisible = false;
    row.kart->isVisible = false;
    if (row.flag) row.flag->isVisible = false;
}

// Changes the state and the look together, so that a button's brightness tells whether page will
// accept a tap. The button must already exist.
void RaceLists::setActive(PagingButton button, bool active) {
    active_[button] = active;
    paging_[button]->alpha = active ? kActiveAlpha : kInactiveAlpha;
}

// Hands the chosen race to the download scene through the globals: the race's id, the opponent's
// kart and the start side.
void RaceLists::tapRow(int index) {
    const std::optional<RaceListRecord>& record = rows_[static_cast<std::size_t>(index)].record;
    if (!record) return;
    // Tested before anything is written, so that a second tap during a scene change cannot swap
    // the race already chosen. leave makes the same test, but only after the globals would have
    // been set.
    if (context_->scenes.isChanging()) return;
    startup::Globals& globals = game_.globals;
    globals.DownloadRace = record->raceId;
    globals.OtherCar = opponentKart(record->kart);
    globals.SideID = record->side;
    engine::console("Start side: " + std::to_string(record->side));
    engine::Box& scores = game_.scores();
    // By track, the laps were already saved by the toggle, so only the track is stored. A race
    // found by name brings its own track and laps, which parseRecord fills in only for that kind
    // of list.
    if (mode_ == Mode::ByTrack) {
        scores.store("CurrentTrack", static_cast<double>(track_));
    } else {
        scores.store("NumLapsMulti", static_cast<double>(record->laps));
        scores.store("CurrentTrack", static_cast<double>(record->track));
    }
    scores.save();  // a failed save says so on the console and goes with the next one
    leave(kDownloadScene);
}

// The way out for the back button and for a picked race. It does nothing while a scene change is
// running, so the clean-up happens once per change.
void RaceLists::leave(const std::string& scene) {
    if (context_->scenes.isChanging()) return;
    if (field_) {
        // The field is taken off the native interface while the pointer is still held, and only
        // then released.
        game_.app().ui().removeTextField(field_.get());
        field_.reset();
    }
    // Abandoned: its answer changes nothing, and nothing waits any more.
    if (request_ != engine::kNoRequest) server_->cancel(request_);
    request_ = engine::kNoRequest;
    game_.app().ui().setActivityIndicator(false);
    screens::goTo(*context_, scene);
}

}  // namespace online
