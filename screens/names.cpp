/*
 * Lets the player rename teams by paging through them and editing one text field. create() copies
 * the stored names into names_, builds the pager and then the field, and each page change refills
 * the field from names_. update() is the only way from the field back to names_ and the box: it
 * cleans the text, puts it in the list, and stores it only after the length checks. leave() takes
 * down the field and the tyre listener before it opens the menu.
 */
#include "screens/names.h"

#include "engine/app/app.h"
#include "screens/clean_name.h"
#include "startup/assets.h"

namespace screens {

namespace {

constexpr double kBandX = 240, kBandY = 165, kBandWidth = 800, kBandHeight = 140;
constexpr double kBandAlpha = 0.3;
// The lines lie on the band's borders: 165 - 70 = 95 and 165 + 70 = 235. They have to move when
// the band's centre or height changes.
constexpr double kEdgeTopY = 95, kEdgeBottomY = 235, kEdgeHeight = 3;

constexpr double kCarX = 240, kCarY = 160, kCarWidth = 120, kCarHeight = 60;
constexpr double kTyreSide = 17, kTyreY = 170, kLeftTyreX = 210, kRightTyreX = 275;
constexpr double kPagerY = 170;

constexpr double kFieldX = 160, kFieldY = 280, kFieldWidth = 240, kFieldHeight = 50;
constexpr double kFieldFontSize = 17;
constexpr double kUpdateX = 360, kUpdateY = 275, kUpdateWidth = 80, kUpdateHeight = 40;

std::string nameKey(int team) {
    return "Kart" + std::to_string(team) + "Name";
}

}  // namespace

std::shared_ptr<engine::Group> Names::create(engine::SceneContext& context) {
    auto group = std::make_shared<engine::Group>();
    engine::Box& scores = game_.scores();
    // The index is the team number, so slot 0 stays unused. A team without a stored name gets an
    // empty text.
    for (int k = 1; k <= kTeams; ++k)
        names_[static_cast<std::size_t>(k)] = scores.retrieve(nameKey(k)).textOr("");
    const int first = static_cast<int>(
        storedWhole(scores, game_.globals.MultiMode ? "MultiKart" : "CurrentKart", 1));

    FrameOptions frameOptions;
    frameOptions.title = std::string(assets::names::kTitleNames);
    frame_ = std::make_unique<ScreenFrame>(context, game_, *group, frameOptions);
    frame_->setBack([this, &context] { leave(context); });

    engine::Stage& stage = context.stage;
    auto band = stage.newRect(*group, kBandX, kBandY, kBandWidth, kBandHeight);
    band->alpha = kBandAlpha;
    for (double y : {kEdgeTopY, kEdgeBottomY})
        stage.newRect(*group, kBandX, y, kBandWidth, kEdgeHeight);

    Pager::Options pages;
    pages.pages = kTeams;
    pages.start = first;
    pages.prevY = pages.nextY = kPagerY;
    // The pager is built before the field, and leave() resets the field, so a page change without
    // a field does nothing.
    pages.onPage = [this](int team) {
        // An edit not sent with Update is dropped.
        if (field_) field_->setText(names_[static_cast<std::size_t>(team)]);
    };
    pager_ = std::make_unique<Pager>(context, *group, std::move(pages));
    pager_->prevButton->name = "prev";
    pager_->nextButton->name = "next";
    for (int k = 1; k <= kTeams; ++k) {
        pager_->page(k)->name = "team" + std::to_string(k);
        // Each car is placed in its own page, while the tyres below go into the screen's group and
        // so serve all the teams.
        stage.newImage(*pager_->page(k), assets::carPicture(k), kCarX, kCarY, kCarWidth,
                       kCarHeight);
    }

    std::shared_ptr<engine::Image> tyres[] = {
        stage.newImage(*group, std::string(assets::common::kTyre), kLeftTyreX, kTyreY, kTyreSide,
                       kTyreSide),
        stage.newImage(*group, std::string(assets::common::kTyre), kRightTyreX, kTyreY, kTyreSide,
                       kTyreSide),
    };
    // The listener holds the tyres by shared pointer, so they stay alive until it is removed. At 5
    // degrees a frame, a full turn takes 72 frames.
    tyres_ = context.frameListeners.add(context.owner, [left = tyres[0], right = tyres[1]](auto) {
        left->rotation += kTyreDegreesPerFrame;
        right->rotation += kTyreDegreesPerFrame;
    });

    engine::NativeUi& ui = game_.app().ui();
    field_ = ui.newTextField(context.owner, *group, kFieldX, kFieldY, kFieldWidth, kFieldHeight);
    field_->groupPtr()->name = "nameField";
    field_->setFont("bold");
    field_->setFontSize(kFieldFontSize);
    field_->setTextColor({0, 0, 0, 1});
    // Needs the pager, which is why the field is filled only after the pager has been built.
    field_->setText(names_[static_cast<std::size_t>(pager_->current())]);
    // Return only hides the keyboard; nothing is stored without Update.
    field_->setListener([&ui](const engine::TextFieldEvent& event) {
        if (event.phase == engine::TextFieldPhase::Submitted) ui.setKeyboardFocus(nullptr);
    });

    auto updateButton = stage.newImage(*group, std::string(assets::names::kUpdateSmall), kUpdateX,
                                       kUpdateY, kUpdateWidth, kUpdateHeight);
    updateButton->name = "update";
    onTap(updateButton, [this, &context] { update(context); });
    return group;
}

void Names::update(engine::SceneContext& context) {
    engine::NativeUi& ui = game_.app().ui();
    ui.setKeyboardFocus(nullptr);
    const int team = pager_->current();
    const std::string name = CleanName(field_->text());
    // The field keeps the text as typed; the list holds what was sent, refused or not.
    names_[static_cast<std::size_t>(team)] = name;
    // size() counts bytes after cleaning: eight letters of two bytes each in UTF-8 make 16 and are
    // refused.
    if (name.size() > kTeamNameMaxBytes) {
        ui.showAlert(context.owner, "Team Name Too Long",
                     "Please limit the team name to 14 characters", {"OK"}, {});
        return;
    }
    if (name.empty()) {
        ui.showAlert(context.owner, "Invalid Team Name", "Please ensure the field is not blank",
                     {"OK"}, {});
        return;
    }
    engine::Box& scores = game_.scores();
    // The key belongs to the team on the current page, the same number that indexes names_ above.
    scores.store(nameKey(team), name);
    scores.save();  // a failed save says so on the console and goes with the next one
    ui.showAlert(context.owner, "Team Name Updated", "You have updated this teams name to " + name,
                 {"OK"}, {});
}

void Names::leave(engine::SceneContext& context) {
    // While a cross-fade runs the change would be refused: keep the field and the tyres then.
    if (context.scenes.isChanging()) return;
    if (field_) {
        game_.app().ui().removeTextField(field_.get());
        field_.reset();
    }
    // 0 stands for no listener, so a repeated call does not remove the same one twice.
    if (tyres_ != 0) context.frameListeners.remove(tyres_);
    tyres_ = 0;
    goTo(context, "menu");
}

}  // namespace screens
