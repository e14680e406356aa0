/*
 * Checks the helpers that the source plug-ins share, calling their functions directly, with no
 * host or service: fixed identities, logged exceptions, hand-off to the main thread, shuffling,
 * date and settings reading, path expansion, fold-out boxes and two widgets. The tests don't
 * depend on one another, but some change state of the whole process, the log sink and the fold-out
 * animation, and set it again before they end. The widget tests and the hand-off, which runs the
 * event loop by hand, need a Qt application object on the test's thread.
 */
#include "PTCatchAndLog.h"
#include "PTCheckListTable.h"
#include "PTExifDate.h"
#include "PTFoldOut.h"
#include "PTHomePath.h"
#include "PTLinkPanel.h"
#include "PTMainThread.h"
#include "PTPictroveUUIDs.h"
#include "PTSettingValues.h"
#include "PTShuffle.h"

#include "gxaddon/GXLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>

TEST(PictroveUUIDs, AreTheSixFixedIdentities)
{
    // Upper-case digits only, so a lower-case or braced UUID fails. No version or variant digit is
    // asked for: the Facebook one has FFFF where a standard UUID has a variant digit of 8 to B.
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    for (const char* uuid : {pt::kRSSPictroveUUID, pt::kFacebookPictroveUUID, pt::kFlickrPictroveUUID,
                             pt::kPicasaPictroveUUID, pt::kIPhotoPictroveUUID, pt::kDiskPictroveUUID})
        EXPECT_TRUE(form.match(QString::fromLatin1(uuid)).hasMatch()) << uuid;
    // The form alone would accept one well-formed UUID in place of another, so two are also
    // compared in full.
    EXPECT_STREQ(pt::kFacebookPictroveUUID, "432F972E-789D-423E-FFFF-DD779687E830");
    EXPECT_STREQ(pt::kDiskPictroveUUID, "2B54D762-01C4-4A51-B801-1A488DC6757F");
}

namespace {

// A named member function makes the call, so that the log line has a function name to show.
struct ThrowingSource {
    std::shared_ptr<int> loadPhoto(bool fails)
    {
        // The lambda returns a shared pointer, whose empty value is what the caller gets after an
        // exception.
        return pt::catchAndLog("Loading a photo", [&] {
            if (fails)
                throw std::runtime_error("the answer is no photo");
            return std::make_shared<int>(7);
        });
    }
};

} // namespace

TEST(CatchAndLog, AThrowingCallAnswersNothingAndIsLoggedWhereItWasMade)
{
    std::vector<QString> lines;
    GXLog::setSink([&lines](const QString& line) { lines.push_back(line); });
    ThrowingSource source;
    const std::shared_ptr<int> loaded = source.loadPhoto(false);
    const std::shared_ptr<int> failed = source.loadPhoto(true);
    // The sink holds a reference to the local vector, so it is taken down before the assertions,
    // which may leave the test early.
    GXLog::setSink(nullptr);

    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, 7);
    EXPECT_FALSE(failed);
    // One line for two calls: the call that succeeds logs nothing.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("SharedRoutineTests.cpp:"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" loadPhoto: Loading a photo failed: the answer is no photo")))
        << lines[0].toStdString();
}

TEST(MainThreadHandOff, AWorkersResultReachesAWindowStillThereAndNoneThatHasGone)
{
    struct Window {
        std::vector<int> results;
    };
    // Both windows live until the test ends; only the shared pointers stand for open and closed. A
    // result delivered wrongly therefore shows up as a 2 in closed.results instead of touching
    // freed memory.
    Window open, closed;
    auto openSelf = std::make_shared<Window*>(&open);
    auto closedSelf = std::make_shared<Window*>(&closed);
    // The worker gets weak pointers, so it can't keep a closed window's handle alive.
    std::thread worker([open = std::weak_ptr<Window*>(openSelf), closed = std::weak_ptr<Window*>(closedSelf)] {
        pt::onMainThread(open, [](Window& window) { window.results.push_back(1); });
        pt::onMainThread(closed, [](Window& window) { window.results.push_back(2); });
    });
    // Joining first makes sure both results are posted while both handles still live. Whether the
    // window is there must then be decided at delivery, not at posting.
    worker.join();
    EXPECT_TRUE(open.results.empty()) << "nothing runs before the main thread's event loop does";
    closedSelf.reset(); // the window closed while the result was on its way
    QCoreApplication::processEvents();
    EXPECT_EQ(open.results, std::vector<int>{1});
    EXPECT_TRUE(closed.results.empty());
}

TEST(Shuffle, ExchangesTwoDrawnPositionsNTimes)
{
    pw::Array list{"a", "b", "c", "d"};
    std::vector<long> draws{0, 3, 1, 1, 2, 1, 7, 4}; // the last pair is taken modulo 4: 3, 0
    size_t next = 0;
    // Using at() makes a ninth draw throw instead of reading past the end.
    PTShuffle::shuffle(list, [&] { return draws.at(next++); });
    EXPECT_EQ(next, 8u);
    // Two draws for each of four elements. Exchanging 0 and 3 gives d b c a, 1 and 1 changes
    // nothing, 2 and 1 gives d c b a, and 3 and 0 gives a c b d.
    EXPECT_EQ(pw::Value(list), pw::Value(pw::Array{"a", "c", "b", "d"}));
}

TEST(Shuffle, EmptyListDrawsNothingAndOneElementStays)
{
    int drawn = 0;
    pw::Array empty;
    PTShuffle::shuffle(empty, [&] { return long(++drawn); });
    EXPECT_EQ(drawn, 0);
    pw::Array one{"only"};
    // With one element any draw taken modulo 1 is position 0, so the element is exchanged with
    // itself.
    PTShuffle::shuffle(one, [&] { return long(++drawn); });
    EXPECT_EQ(pw::Value(one), pw::Value(pw::Array{"only"}));
}

TEST(Shuffle, TheProcessGeneratorGivesAPermutation)
{
    pw::Array list;
    for (int i = 0; i < 50; ++i)
        list.emplace_back(i);
    PTShuffle::shuffle(list);
    std::vector<int64_t> values;
    for (const pw::Value& v : list)
        values.push_back(*v.toInteger());
    // Sorted, the values must be 0 to 49 again, which shows a lost or doubled element. That the
    // order changed is not asserted, as the original order is a possible result too.
    std::sort(values.begin(), values.end());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(values[size_t(i)], i);
}

TEST(ExifDate, ReadsDateTimeOriginalAsLocalTime)
{
    const pw::Value exif(pw::Dictionary{{"{Exif}", pw::Dictionary{{"DateTimeOriginal", "2008:05:12 13:45:10"}}}});
    const QDateTime date = PTExifDate::dateFromExif(exif);
    ASSERT_TRUE(date.isValid());
    EXPECT_EQ(date, QDateTime(QDate(2008, 5, 12), QTime(13, 45, 10)));
    // Checked apart from the equality, which compares moments: on a machine set to UTC a UTC date
    // would pass it as well.
    EXPECT_EQ(date.timeSpec(), Qt::LocalTime);
}

TEST(ExifDate, GivesNoDateWithoutAReadableValue)
{
    // In turn: no dictionary, no Exif part, no date in it, a number, a text cut short, blanks for
    // digits, month 13 with hour 99, and a good date under another key, which is not used instead.
    const std::vector<pw::Value> cases = {
        pw::Value(),
        pw::Value(pw::Dictionary{}),
        pw::Value(pw::Dictionary{{"{Exif}", pw::Dictionary{}}}),
        pw::Value(pw::Dictionary{{"{Exif}", pw::Dictionary{{"DateTimeOriginal", 20080512}}}}),
        pw::Value(pw::Dictionary{{"{Exif}", pw::Dictionary{{"DateTimeOriginal", "2008:05"}}}}),
        pw::Value(pw::Dictionary{{"{Exif}", pw::Dictionary{{"DateTimeOriginal", "    :  :     :  :  "}}}}),
        pw::Value(pw::Dictionary{{"{Exif}", pw::Dictionary{{"DateTimeOriginal", "2008:13:45 99:99:99"}}}}),
        pw::Value(pw::Dictionary{{"{TIFF}", pw::Dictionary{{"DateTime", "2008:05:12 13:45:10"}}}}),
    };
    for (const pw::Value& exif : cases)
        EXPECT_FALSE(PTExifDate::dateFromExif(exif).isValid()) << exif.debugString().toStdString();
}

// Channel settings come from stored and imported files: a value of another
// type counts as absent, whichever source reads it.
TEST(SettingValues, ValuesOfAnotherTypeCountAsAbsent)
{
    const pw::Dictionary settings{{"int", 3},          {"flag", true},        {"real", 2.9},
                                  {"huge", 1.0e300},   {"text", "seven"},     {"name", "Ann"},
                                  {"list", pw::Array{"a", 4, "b", pw::Dictionary{{"k", 1}}}}};
    // The default of -1 marks what counts as absent. A flag reads as 1 and 2.9 is cut to 2, while
    // 1.0e300 is beyond 64 bits and gives the default.
    const struct {
        const char* key;
        int64_t expected;
    } integers[] = {{"int", 3}, {"flag", 1}, {"real", 2}, {"huge", -1}, {"text", -1}, {"missing", -1}, {"list", -1}};
    for (const auto& c : integers)
        EXPECT_EQ(PTSettingValues::integer(settings, c.key, -1), c.expected) << c.key;
    EXPECT_EQ(PTSettingValues::string(settings, "name"), QStringLiteral("Ann"));
    EXPECT_EQ(PTSettingValues::string(settings, "int"), QString());
    // Elements are judged one by one: 4 and the dictionary drop out, and the texts keep their
    // order.
    EXPECT_EQ(PTSettingValues::strings(settings, "list"), (QStringList{"a", "b"}));
    // A lone text is not taken for a list of one.
    EXPECT_EQ(PTSettingValues::strings(settings, "name"), QStringList());
    ASSERT_EQ(PTSettingValues::dictionaries(settings, "list").size(), 1u);
    EXPECT_TRUE(PTSettingValues::dictionaries(settings, "missing").empty());
}

TEST(HomePath, ExpandsOnlyALeadingTildeSlash)
{
    pw::test::ScopedHome home;
    const QString h = qEnvironmentVariable("HOME");
    EXPECT_EQ(PTHomePath::expand("~/Pictures"), h + "/Pictures");
    EXPECT_EQ(PTHomePath::expand("~/"), h + "/");
    EXPECT_EQ(PTHomePath::expand("/data/~/x"), QStringLiteral("/data/~/x"));
    EXPECT_EQ(PTHomePath::expand("~other/x"), QStringLiteral("~other/x"));
    EXPECT_EQ(PTHomePath::expand("~"), QStringLiteral("~"));
    EXPECT_EQ(PTHomePath::expand(""), QString());
}

TEST(FoldOut, GrowsTheWindowDownwardsAndFoldsItBack)
{
    PTFoldOut::setAnimated(false);
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    // Declared after the window, so it is destroyed first and leaves its parent, which would
    // otherwise delete an object on the stack.
    QWidget box(&window);
    box.hide();
    const QRect before = window.geometry();

    EXPECT_TRUE(PTFoldOut::toggle(&window, &box, 80));
    // isHidden() rather than isVisible(): the window is never shown, so its child would not count
    // as visible even when unfolded.
    EXPECT_FALSE(box.isHidden());
    EXPECT_EQ(window.geometry().top(), before.top());
    EXPECT_EQ(window.geometry().height(), before.height() + 80);

    EXPECT_FALSE(PTFoldOut::toggle(&window, &box, 80));
    EXPECT_TRUE(box.isHidden());
    EXPECT_EQ(window.geometry(), before);
    PTFoldOut::setAnimated(true);
}

TEST(FoldOut, ASwitchsBoxFoldsByWhatOpeningTookAndTheSwitchSaysWhatComesNext)
{
    PTFoldOut::setAnimated(false);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setSpacing(6);
    QPushButton advancedSwitch(QStringLiteral("Show"));
    advancedSwitch.setCheckable(true);
    QWidget box;
    auto* boxLayout = new QVBoxLayout(&box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    content->setFixedHeight(50);
    boxLayout->addWidget(content);
    layout->addWidget(&box);
    box.hide();
    window.setGeometry(100, 100, 300, 200);
    window.show();
    const QRect before = window.geometry();

    // Nothing is connected to the switch here. Its state is set first, because followSwitch opens
    // or folds the box by that state.
    advancedSwitch.setChecked(true);
    PTFoldOut::followSwitch(&window, &advancedSwitch, &box, QStringLiteral("Hide"), QStringLiteral("Show"));
    EXPECT_FALSE(box.isHidden());
    // 50 for the content, nothing for margins and 6 for the spacing: from 200 to 256.
    EXPECT_EQ(window.geometry().height(), before.height() + 56) << "the box and the layout's spacing";
    EXPECT_EQ(advancedSwitch.text(), QStringLiteral("Hide"));

    // The box grew while it was open: folding still gives back what opening took.
    content->setFixedHeight(90);
    advancedSwitch.setChecked(false);
    PTFoldOut::followSwitch(&window, &advancedSwitch, &box, QStringLiteral("Hide"), QStringLiteral("Show"));
    EXPECT_TRUE(box.isHidden());
    // Measuring the box again at folding would take off 90 + 6 = 96 and leave a height of 160
    // instead of 200.
    EXPECT_EQ(window.geometry(), before);
    EXPECT_EQ(advancedSwitch.text(), QStringLiteral("Show"));
    PTFoldOut::setAnimated(true);
}

TEST(LinkPanel, DrawsTheLightFillAndAWhiteFrameInsetByFive)
{
    PTLinkPanel panel;
    panel.resize(60, 40);
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(Qt::black);
    panel.render(&image);
    EXPECT_EQ(QColor(image.pixel(2, 2)), PTLinkPanel::fillColor());
    EXPECT_EQ(QColor(image.pixel(5, 20)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(30, 5)), QColor(Qt::white));
    // With a width of 60 the last column is 59, so an inset of 5 puts the right edge at 54.
    EXPECT_EQ(QColor(image.pixel(54, 20)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(30, 20)), PTLinkPanel::fillColor());
}

TEST(CheckListTable, ASelectedRowDrawsLikeAnUnselectedOne)
{
    QStandardItemModel model(2, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Album one")));
    model.setItem(1, 0, new QStandardItem(QStringLiteral("Album two")));
    PTCheckListTable table;
    table.setModel(&model);
    table.resize(200, 100);
    table.show();

    auto grabRow = [&table] {
        const QRect row = table.visualRect(table.model()->index(0, 0));
        // The viewport is grabbed, as visualRect gives its rectangle in viewport coordinates.
        return table.viewport()->grab(row).toImage();
    };
    (void)grabRow(); // the first paint polishes the view
    const QImage unselected = grabRow();
    table.selectRow(0);
    const QImage selected = grabRow();
    EXPECT_EQ(unselected, selected);
}
