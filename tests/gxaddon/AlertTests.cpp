#include "doubles/GXScriptedAlertPresenter.h"
#include "gxaddon/GXMessageBoxAlertPresenter.h"
#include "gxaddon/GXRunAlertPanel.h"

#include "GXTestPrinters.h"
#include "support/TestSupport.h"

#include "platform/Bundle.h"
#include "platform/Value.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// A bundle whose string table holds the given texts.
class TestBundle {
public:
    explicit TestBundle(const pw::Dictionary& strings)
    {
        pw::test::writeFile(m_dir.file("Resources/Localizable.plist"), pw::toXMLPropertyList(pw::Value(strings)));
        m_bundle = std::make_unique<pw::Bundle>(m_dir.path(), m_dir.file("Resources"));
    }
    const pw::Bundle& bundle() const { return *m_bundle; }

private:
    pw::test::TempDir m_dir;
    std::unique_ptr<pw::Bundle> m_bundle;
};

const pw::Dictionary kStrings = {
    {"DeleteTitle", "Delete channel?"},
    {"DeleteMessage", "This removes 100% of \"%@\" and %n %d <b>now</b>."},
    {"OK", "Delete"},
    {"Cancel", "Keep"},
    {"Other", "Ask later"},
};

// Installs a presenter for one test and restores the previous one.
class ScopedPresenter {
public:
    explicit ScopedPresenter(std::shared_ptr<GXAlertPresenter> p) : m_previous(GXSetAlertPresenter(std::move(p))) {}
    ~ScopedPresenter() { GXSetAlertPresenter(m_previous); }

private:
    std::shared_ptr<GXAlertPresenter> m_previous;
};

// Clicks a button of the next message box once it is shown.
void clickWhenShown(std::function<QAbstractButton*(QMessageBox&)> pick)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, pick] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        if (QAbstractButton* b = pick(*box))
            b->click();
        else
            box->close();
    });
    timer->start();
}

QAbstractButton* buttonWithText(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* b : box.buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(GXRunAlertPanel, ReturnsOneZeroMinusOneForTheThreeButtons)
{
    TestBundle b(kStrings);
    auto scripted = std::make_shared<GXScriptedAlertPresenter>();
    ScopedPresenter scope(scripted);
    scripted->answer(GXAlertButton::Default);
    scripted->answer(GXAlertButton::Alternate);
    scripted->answer(GXAlertButton::Other);
    EXPECT_EQ(GXRunAlertPanel(b.bundle(), "DeleteTitle", "DeleteMessage", "OK", "Cancel", "Other"), 1);
    EXPECT_EQ(GXRunAlertPanel(b.bundle(), "DeleteTitle", "DeleteMessage", "OK", "Cancel", "Other"), 0);
    EXPECT_EQ(GXRunAlertPanel(b.bundle(), "DeleteTitle", "DeleteMessage", "OK", "Cancel", "Other"), -1);

    const auto shown = scripted->shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, "Delete channel?");
    EXPECT_EQ(shown[0].defaultButton, QString("Delete"));
    EXPECT_EQ(shown[0].alternateButton, QString("Keep"));
    EXPECT_EQ(shown[0].otherButton, QString("Ask later"));
}

TEST(GXRunAlertPanel, MissingButtonKeysGiveNoButtonsAndTheDefaultAnswer)
{
    TestBundle b(kStrings);
    auto scripted = std::make_shared<GXScriptedAlertPresenter>();
    ScopedPresenter scope(scripted);
    EXPECT_EQ(GXRunAlertPanel(b.bundle(), "DeleteTitle", "DeleteMessage", "OK", std::nullopt, std::nullopt), 1);
    EXPECT_EQ(GXRunAlertPanel(b.bundle(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt), 1);
    const auto shown = scripted->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].defaultButton, QString("Delete"));
    EXPECT_FALSE(shown[0].alternateButton);
    EXPECT_FALSE(shown[0].otherButton);
    EXPECT_EQ(shown[1].title, "");
    EXPECT_EQ(shown[1].message, "");
    EXPECT_FALSE(shown[1].defaultButton);
}

TEST(GXRunAlertPanel, MessageIsShownLiterallyAndUnknownKeysShowThemselves)
{
    TestBundle b(kStrings);
    auto scripted = std::make_shared<GXScriptedAlertPresenter>();
    ScopedPresenter scope(scripted);
    GXRunAlertPanel(b.bundle(), "DeleteTitle", "DeleteMessage", "OK", std::nullopt, std::nullopt);
    GXRunAlertPanel(b.bundle(), "No such title", "Disk full: 50% used %s", "OK", std::nullopt, std::nullopt);
    const auto shown = scripted->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "This removes 100% of \"%@\" and %n %d <b>now</b>.");
    EXPECT_EQ(shown[1].title, "No such title");
    EXPECT_EQ(shown[1].message, "Disk full: 50% used %s");
}

TEST(GXMessageBoxAlertPresenter, BoxShowsPlainTextAndTheGivenButtons)
{
    GXAlert alert{"Title <i>x</i>", "100% <b>sure</b>?", QString("Yes"), QString("No"), std::nullopt};
    QMessageBox box;
    const auto buttons = GXMessageBoxAlertPresenter::configure(box, alert);
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.text(), "Title <i>x</i>");
    EXPECT_EQ(box.informativeText(), "100% <b>sure</b>?");
    ASSERT_EQ(box.buttons().size(), 2);
    ASSERT_TRUE(buttons.defaultButton);
    ASSERT_TRUE(buttons.alternateButton);
    EXPECT_FALSE(buttons.otherButton);
    EXPECT_EQ(buttons.defaultButton->text(), "Yes");
    EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), buttons.defaultButton);
    EXPECT_EQ(box.escapeButton(), buttons.alternateButton);
    int messageLabels = 0;
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text().contains("sure")) {
            ++messageLabels;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_EQ(messageLabels, 1);

    QMessageBox noDefault;
    const auto b2 = GXMessageBoxAlertPresenter::configure(noDefault, GXAlert{"t", "m", std::nullopt, std::nullopt, std::nullopt});
    ASSERT_EQ(noDefault.buttons().size(), 1);
    EXPECT_EQ(noDefault.standardButton(b2.defaultButton), QMessageBox::Ok);
}

TEST(GXMessageBoxAlertPresenter, GoodNewsAndErrorsShowNoWarningSign)
{
    const GXAlert alerts[] = {
        {"Sync completed.", "", std::nullopt, std::nullopt, std::nullopt},
        {"Can not connect.", "The server did not answer.", QString("OK"), std::nullopt, std::nullopt},
    };
    const QIcon previous = QApplication::windowIcon();
    for (const GXAlert& alert : alerts) {
        QApplication::setWindowIcon(QIcon());
        QMessageBox plain;
        GXMessageBoxAlertPresenter::configure(plain, alert);
        EXPECT_EQ(plain.icon(), QMessageBox::NoIcon) << alert.title.toStdString();
        EXPECT_TRUE(plain.iconPixmap().isNull()) << alert.title.toStdString();

        // With an application icon the box shows that one.
        QPixmap red(16, 16);
        red.fill(Qt::red);
        QApplication::setWindowIcon(QIcon(red));
        QMessageBox branded;
        GXMessageBoxAlertPresenter::configure(branded, alert);
        EXPECT_NE(branded.icon(), QMessageBox::Warning);
        ASSERT_FALSE(branded.iconPixmap().isNull());
        EXPECT_EQ(branded.iconPixmap().toImage().pixelColor(8, 8), QColor(Qt::red)) << alert.title.toStdString();
    }
    QApplication::setWindowIcon(previous);
}

TEST(GXMessageBoxAlertPresenter, ClickedButtonMapsToTheAnswer)
{
    GXMessageBoxAlertPresenter presenter;
    const GXAlert alert{"t", "m", QString("Save"), QString("Cancel"), QString("Don't Save")};
    const struct {
        QString click;
        GXAlertButton expected;
    } cases[] = {
        {"Save", GXAlertButton::Default},
        {"Cancel", GXAlertButton::Alternate},
        {"Don't Save", GXAlertButton::Other},
    };
    for (const auto& c : cases) {
        clickWhenShown([&](QMessageBox& box) { return buttonWithText(box, c.click); });
        EXPECT_EQ(presenter.present(alert), c.expected) << c.click.toStdString();
    }
    // Closing the box counts as the alternate button when there is one.
    clickWhenShown([](QMessageBox&) { return nullptr; });
    EXPECT_EQ(presenter.present(alert), GXAlertButton::Alternate);
}

TEST(GXMessageBoxAlertPresenter, CallFromAnotherThreadRunsTheBoxOnTheMainThread)
{
    TestBundle b(kStrings);
    ScopedPresenter scope(std::make_shared<GXMessageBoxAlertPresenter>());
    std::atomic<int> result{99};
    std::atomic<bool> done{false};
    clickWhenShown([](QMessageBox& box) { return buttonWithText(box, "Ask later"); });
    std::thread worker([&] {
        result = GXRunAlertPanel(b.bundle(), "DeleteTitle", "DeleteMessage", "OK", "Cancel", "Other");
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(result.load(), -1);
}
