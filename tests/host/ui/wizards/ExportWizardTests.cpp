// The channel-list export wizard driven as a user drives it: everything,
// picked channels or picked groups into a file compared key by key with the
// layout other installations read, the page flow, a failing target and the
// clear secrets that never leave.

#include "WizardTestSupport.h"

#include "ui/common/GXLocalized.h"
#include "ui/wizards/GXPickLists.h"

#include "ui_Export.h"

#include <QButtonGroup>
#include <QDir>
#include <QMainWindow>
#include <QRadioButton>

using namespace wizardtest;

namespace {

// Drives a GXExportController through its Ui::Export widgets over a manager holding the channels
// A, B and C, then compares the property list found at savePath with values built from the live
// channels and groups. SetUp opens the wizard, so a test body starts on the category page, from
// which choose leads on to a picking page. The save panel is a callback returning savePath, so
// changing that member steers the next export. record and group build the expected entries, and
// written reads the file back.
class ExportWizard : public WizardFixture {
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        a = addChannel(channels, "A");
        b = addChannel(channels, "B");
        c = addChannel(channels, "C");
        // The callback reads savePath when the wizard asks, not now, so a test may change or clear
        // it after SetUp. It also notes each proposed name, which tells how often the panel was
        // asked.
        wizard.setSavePanel([this](QWidget*, const QString&, const QString& proposed) {
            proposedNames << proposed;
            return savePath;
        });
        wizard.openPanel();
        ui = &wizard.ui();
    }

    // The file written, read back.
    pw::Value written() const
    {
        return pw::parsePropertyList(pw::test::readFile(savePath)).value_or(pw::Value());
    }
    static pw::Value record(const GXChannel::Ptr& channel)
    {
        // Values are taken from the channel as it stands, so userInfo is expected to leave
        // unchanged. That does not hold for a channel with a clear password, which the last test
        // checks by hand.
        const GXChannelInfo::Ptr info = channel->channelInfo();
        return pw::Dictionary{{"channelInfo", pw::Dictionary{{"title", info->title()},
                                                             {"pictroveUUID", info->pictroveUUID()},
                                                             {"uuid", info->uuid()},
                                                             {"userInfo", info->userInfo()}}}};
    }
    static pw::Value group(const QString& title, const GXChannelManager::Channels& members)
    {
        // A group refers to its channels by UUID, in member order: group("One", {b, a}) lists B's
        // UUID before A's.
        pw::Array uuids;
        for (const GXChannel::Ptr& channel : members)
            uuids.push_back(channel->uuid());
        return pw::Dictionary{{"title", title}, {"channels", uuids}};
    }
    void choose(QRadioButton* category)
    {
        category->setChecked(true);
        click(ui->categoryNext);
    }

    // Declared before the wizard, which takes a reference to it: members are destroyed in reverse
    // order, so the wizard goes first.
    GXChannelManager channels{services(), home.dataFolder()};
    GXExportController wizard{channels};
    Ui::Export* ui = nullptr;
    GXChannel::Ptr a, b, c;
    QString savePath = folder.path() + "/PellwickExport.pwgm";
    QStringList proposedNames;
};

} // namespace

TEST_F(ExportWizard, EverythingGoesOutAtOnceInTheLayoutOtherInstallationsRead)
{
    addGroup(channels, "One", {b, a});
    addGroup(channels, "Two", {c});
    EXPECT_EQ(wizard.currentPage(), ui->categoryView);
    EXPECT_TRUE(ui->categoryAll->isChecked());
    click(ui->categoryNext);

    EXPECT_EQ(proposedNames, QStringList{GXLocalized::text("PellwickExport")});
    EXPECT_TRUE(pw::test::readFile(savePath).startsWith("<?xml")) << "an XML property list";
    EXPECT_EQ(written(), pw::Value(pw::Dictionary{
                             {"type", 0},
                             {"channels", pw::Array{record(a), record(b), record(c)}},
                             {"groups", pw::Array{group("One", {b, a}), group("Two", {c})}},
                         }));
    EXPECT_FALSE(wizard.window()->isVisible()) << "the wizard closes after the export";

    // Without groups, "groups" is an empty list; the old file is replaced whole.
    GXChannelManager alone(services(), folder.path() + "/other");
    // The second manager keeps its data in a subfolder, which the listing of plain files below
    // passes over. Its export goes to the same savePath, so any rest of A, B or C would break the
    // comparison.
    GXChannel::Ptr only = addChannel(alone, "Only");
    GXExportController second(alone);
    second.setSavePanel([this](QWidget*, const QString&, const QString&) { return savePath; });
    second.openPanel();
    click(second.ui().categoryNext);
    EXPECT_EQ(written(), pw::Value(pw::Dictionary{{"type", 0}, {"channels", pw::Array{record(only)}},
                                                  {"groups", pw::Array{}}}));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"PellwickExport.pwgm"}) << "no temporary left";
}

TEST_F(ExportWizard, ChosenChannelsGoOutInTheOrderChosenAndComeBackToTheirPlace)
{
    choose(ui->categoryChannels);
    ASSERT_EQ(wizard.currentPage(), ui->channelsView);
    EXPECT_EQ(rows(ui->currentChannelTable), (QStringList{"A", "B", "C"}));
    EXPECT_FALSE(ui->addChannelButton->isEnabled()) << "nothing selected";
    EXPECT_FALSE(ui->exportChannelsButton->isEnabled()) << "nothing chosen";

    // Row 2 is C and then row 0 is A, so the chosen table reads C, A: new picks go to the end
    // instead of being sorted in.
    select(ui->currentChannelTable, {2});
    click(ui->addChannelButton);
    select(ui->currentChannelTable, {0});
    click(ui->addChannelButton);
    EXPECT_EQ(rows(ui->currentChannelTable), QStringList{"B"});
    EXPECT_EQ(rows(ui->exportChannelTable), (QStringList{"C", "A"}));
    // Row 0 here is C. Taken back, it lands behind B, and adding all then appends B and C to the A
    // still chosen.
    select(ui->exportChannelTable, {0});
    click(ui->removeChannelButton);
    EXPECT_EQ(rows(ui->currentChannelTable), (QStringList{"B", "C"})) << "back at its place in All Channels";
    click(ui->addAllChannelsButton);
    EXPECT_EQ(rows(ui->exportChannelTable), (QStringList{"A", "B", "C"}));
    EXPECT_FALSE(ui->addAllChannelsButton->isEnabled());
    // Row 1 is B, so A and C are left to export, as type 1 and without a "groups" key, where a
    // file of everything has an empty list.
    select(ui->exportChannelTable, {1});
    click(ui->removeChannelButton);
    click(ui->exportChannelsButton);

    EXPECT_EQ(written(), pw::Value(pw::Dictionary{{"type", 1}, {"channels", pw::Array{record(a), record(c)}}}))
        << "no groups in a list of channels";
}

TEST_F(ExportWizard, ChosenGroupsHoldASharedChannelOnceAndShowTheChannelsOfOneSelectedGroup)
{
    addGroup(channels, "One", {b, a});
    addGroup(channels, "Two", {c});
    addGroup(channels, "Three", {a, c});
    choose(ui->categoryGroups);
    ASSERT_EQ(wizard.currentPage(), ui->groupsView);
    EXPECT_EQ(rows(ui->currentGroupTable), (QStringList{"One", "Two", "Three"}));

    select(ui->currentGroupTable, {0});
    EXPECT_EQ(rows(ui->currentGroupContentTable), (QStringList{"B", "A"}));
    // The content table follows a single selected group; with rows 0 and 2 selected it is empty,
    // while the add button still moves both, in row order.
    select(ui->currentGroupTable, {0, 2});
    EXPECT_TRUE(rows(ui->currentGroupContentTable).isEmpty()) << "two groups selected";
    click(ui->addGroupButton);
    EXPECT_EQ(rows(ui->exportGroupTable), (QStringList{"One", "Three"}));
    EXPECT_EQ(rows(ui->currentGroupTable), QStringList{"Two"});
    select(ui->exportGroupTable, {1});
    EXPECT_EQ(rows(ui->exportGroupContentTable), (QStringList{"A", "C"}));
    click(ui->exportGroupsButton);

    const pw::Value file = written();
    EXPECT_EQ(file["type"], pw::Value(2));
    EXPECT_EQ(file["groups"], pw::Value(pw::Array{group("One", {b, a}), group("Three", {a, c})}));
    const pw::Array* records = file.arrayForKey("channels");
    ASSERT_TRUE(records);
    // The order of the records is left open for a file of groups. One and Three name four members,
    // B, A, A, C; a size of 3 together with finding each of the three records shows that none is
    // doubled.
    std::vector<pw::Value> sorted(records->begin(), records->end());
    EXPECT_EQ(sorted.size(), 3u) << "A, shared by both groups, once";
    for (const GXChannel::Ptr& channel : {a, b, c})
        EXPECT_NE(std::find(sorted.begin(), sorted.end(), record(channel)), sorted.end()) << channel->title().toStdString();
}

TEST_F(ExportWizard, EveryOpeningStartsOnTheFirstPageWithNothingChosen)
{
    const QPoint corner = wizard.window()->pos();
    choose(ui->categoryChannels);
    EXPECT_EQ(wizard.window()->pos(), corner) << "a page change keeps the top-left corner";
    EXPECT_EQ(wizard.window()->centralWidget()->size(), ui->channelsView->size());
    click(ui->addAllChannelsButton);
    click(ui->channelsPrevious);
    EXPECT_EQ(wizard.currentPage(), ui->categoryView);
    choose(ui->categoryChannels);
    click(ui->channelsCancel);
    EXPECT_FALSE(wizard.window()->isVisible());

    wizard.openPanel();
    EXPECT_EQ(wizard.currentPage(), ui->categoryView);
    EXPECT_TRUE(ui->categoryAll->isChecked());
    choose(ui->categoryChannels);
    EXPECT_TRUE(rows(ui->exportChannelTable).isEmpty());
    EXPECT_FALSE(ui->removeChannelButton->isEnabled());

    // A cancelled save panel writes nothing and closes.
    savePath.clear();
    click(ui->addAllChannelsButton);
    click(ui->exportChannelsButton);
    EXPECT_FALSE(wizard.window()->isVisible());
    // The earlier visits ended in Previous or Cancel, so no export has run yet and the folder must
    // be empty. A cancelled panel is no failure either, hence no alert.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(alerts->shown().empty());
}

TEST_F(ExportWizard, AFailedWriteIsToldAndLeavesTheOldFileAsItWas)
{
    // A folder that cannot be made (its parent is a file) fails whoever runs the test.
    ASSERT_TRUE(pw::test::writeFile(folder.path() + "/plain", "a file"));
    savePath = folder.path() + "/plain/list.pwgm";
    click(ui->categoryNext);
    ASSERT_EQ(alerts->shown().size(), 1u);
    EXPECT_EQ(alerts->shown()[0].title, GXLocalized::text("ExportFailed"));
    EXPECT_TRUE(alerts->shown()[0].message.contains(savePath));
    EXPECT_FALSE(wizard.window()->isVisible());

    // An existing file that is a folder's name: replaced only by a whole new file.
    savePath = folder.path() + "/taken.pwgm";
    // The target is itself a folder with another in it, so the new file cannot take its name. The
    // alerts add up over the test, so this second failure makes two.
    ASSERT_TRUE(QDir().mkpath(savePath + "/inside"));
    wizard.openPanel();
    click(ui->categoryNext);
    EXPECT_EQ(alerts->shown().size(), 2u);
    EXPECT_TRUE(QFileInfo(savePath + "/inside").isDir());
}

TEST_F(ExportWizard, AClearPasswordOfAnOlderChannelNeverLeavesInTheFile)
{
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    info->setTitle("Old");
    info->setPictroveUUID(QString::fromLatin1(LockedStoreSource::kUUID));
    info->setUserInfo("user=me\npassword=hunter2");
    GXChannel::Ptr old = channels.addChannelByChannelInfo(info);
    ASSERT_TRUE(old);
    click(ui->categoryNext);

    // An empty file would pass the search trivially, so that is ruled out first. An XML property
    // list stores data as Base64, which a search for clear text cannot see into; userInfo is
    // therefore decoded and compared below.
    const QByteArray bytes = pw::test::readFile(savePath);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("hunter2"));
    // Index 3 is the channel added after A, B and C. The pointer from data() is tested before it
    // is dereferenced, and the whole password line is expected to go, with its line break.
    const pw::Value exported = written()["channels"].at(3)["channelInfo"];
    EXPECT_EQ(exported["title"], pw::Value("Old"));
    ASSERT_TRUE(exported["userInfo"].data());
    EXPECT_EQ(*exported["userInfo"].data(), QByteArray("user=me"));
    EXPECT_TRUE(old->channelInfo()->userInfo().contains("password=hunter2")) << "the channel itself keeps it: nothing is lost";
}
