// The commands of a transfer and the files they write on the frame's card:
// the records and paths byte for byte, the file list, the command ids, the
// start and result of a transfer, uploads, deletions and their answers.

#include "FrameSyncSupport.h"

#include "frame-link/GXFrameFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <thread>

using namespace frametest;

namespace {

// Pads a path with spaces to the 256 characters of a file-list line. leftJustified does not
// truncate, so a longer path would stay whole. The tests pass width 255 to make a line one
// character short.
QString line(const QString& path, int width = 256)
{
    return path.leftJustified(width, QLatin1Char(' '));
}

// Builds the data of a deletion answer: the result as four bytes, highest first, so -7 becomes FF
// FF FF F9.
QByteArray code(int32_t value)
{
    char bytes[4];
    qToBigEndian<int32_t>(value, bytes);
    return QByteArray(bytes, 4);
}

// Gives the tests that need a frame their own suite name. The FrameSyncFiles tests use plain TEST
// because they check byte formats and parsing without a link.
class FrameSyncCommands : public FrameSyncFixture {};

} // namespace

TEST(FrameSyncFiles, RecordsAreFixedFieldsOfTheTitleDescriptionAndSource)
{
    // The markup is dropped before the text is encoded. "Été 2024" takes 10 bytes in UTF-8, since
    // each accented letter needs two, so byte 11 is the first zero of the padding.
    const QByteArray record = gxframe::syncRecord(QStringLiteral("<i>Été</i> 2024"), QStringLiteral("A <b>day</b>"));
    ASSERT_EQ(record.size(), 1280);
    EXPECT_EQ(record.left(11), QByteArray("\xC3\x89t\xC3\xA9 2024\0", 11));
    EXPECT_EQ(record.mid(11, 245), QByteArray(245, '\0'));
    // The title field ends at byte 256 (11 + 245) and the description starts there. It fills the
    // remaining 1024 bytes: 6 checked here and 1018 zeros after them.
    EXPECT_EQ(record.mid(256, 6), QByteArray("A day\0", 6));
    EXPECT_EQ(record.mid(262), QByteArray(1018, '\0'));

    // A long title fills its field with no zero byte, cut even inside a character.
    const QString longTitle = QString(255, QLatin1Char('x')) + QStringLiteral("éé");
    // The title is 255 + 2 + 2 = 259 bytes long. The field keeps 256, so its last byte is the
    // first half of the first "é". A reader of the field therefore can't count on a closing zero
    // or on valid UTF-8.
    const QByteArray full = gxframe::syncRecord(longTitle, QString());
    EXPECT_EQ(full.left(255), QByteArray(255, 'x'));
    EXPECT_EQ(full.at(255), '\xC3');
    EXPECT_EQ(full.mid(256), QByteArray(1024, '\0'));
    EXPECT_EQ(gxframe::syncRecord(QString(), QString()), QByteArray(1280, '\0'));

    // A channel record is the common 1280 bytes followed by a 32-byte source field. A source of 40
    // characters is cut to 32, and a shorter one is filled up with zeros.
    const QByteArray channel = gxframe::channelSyncRecord("T", "D", QString(40, QLatin1Char('s')));
    ASSERT_EQ(channel.size(), 1312);
    EXPECT_EQ(channel.mid(1280), QByteArray(32, 's'));
    EXPECT_EQ(gxframe::channelSyncRecord("T", "D", "Disk").mid(1280), QByteArray("Disk").leftJustified(32, '\0'));
}

TEST(FrameSyncFiles, PathsAndTheUploadAndCardFields)
{
    EXPECT_EQ(gxframe::channelRecordPath("C"), "/C.INI");
    EXPECT_EQ(gxframe::albumRecordPath("C", "A"), "/C/A.INI");
    EXPECT_EQ(gxframe::albumFolderPath("C", "A"), "/C/A");
    EXPECT_EQ(gxframe::photoBasePath("C", "A", "P"), "/C/A/P");
    // The upload data is a 255-byte path field, zero-filled, with the file's bytes directly behind
    // it. The file therefore starts at 255 however short the path is.
    const QByteArray upload = gxframe::uploadData("/C/A/P.JPG", "jpeg");
    EXPECT_EQ(upload.size(), 255 + 4);
    EXPECT_EQ(upload.left(11), QByteArray("/C/A/P.JPG\0", 11));
    EXPECT_EQ(upload.mid(255), "jpeg");
    // A path of 300 characters is cut to 255 and leaves no room for a closing zero.
    EXPECT_EQ(gxframe::uploadData(QString(300, QLatin1Char('p')), QByteArray()), QByteArray(255, 'p'));

    // The card name field is six bytes: "SD" gets four zeros, and "USBKEY12" loses its last two
    // characters.
    EXPECT_EQ(gxframe::cardNameField("SD"), QByteArray("SD\0\0\0\0", 6));
    EXPECT_EQ(gxframe::cardNameField("USBKEY12"), "USBKEY");
    EXPECT_EQ(gxframe::cardNameInField("USBKEY12"), "USBKEY");
    // The id keeps whole characters only: "Kärten" is 7 bytes.
    EXPECT_EQ(gxframe::cardNameInField(QStringLiteral("Kärten")), QStringLiteral("Kärte"));
    // "ääää" is 8 bytes long and exactly three of its letters fit into six. This covers a cut that
    // falls between characters, where the case above cuts a name of mixed widths.
    EXPECT_EQ(gxframe::cardNameInField(QStringLiteral("ääää")), QStringLiteral("äää"));
}

TEST(FrameSyncFiles, AnUploadReadFromItsFileIsTheHostPacketOfItsData)
{
    QTemporaryDir dir;
    const QString big = dir.filePath("big.jpg"), small = dir.filePath("small.jpg");
    const QByteArray bigBytes = QByteArray(70000, 'b') + "end", smallBytes = "tiny";
    for (const auto& [path, bytes] : {std::pair{big, bigBytes}, std::pair{small, smallBytes}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Builds the packet the plain way, from data held in memory. Comparing whole packets also
    // covers the header, whose data length has to count the path field as well as the file.
    const auto expected = [](const QString& cardPath, const QByteArray& bytes) {
        return gxframe::hostPacket(GXItemHead::withMode(MODE_SET_FILE_SYNC), gxframe::uploadData(cardPath, bytes));
    };
    // One buffer for all: a smaller file after a larger one leaves nothing of it behind.
    QByteArray packet;
    ASSERT_TRUE(gxframe::readUploadPacket(big, "/C/A/P.JPG", packet));
    EXPECT_EQ(packet, expected("/C/A/P.JPG", bigBytes));
    EXPECT_EQ(packet.mid(gxframe::kUploadFileOffset, 3), "bbb");
    // The same buffer now goes from a 70003-byte file to a 4-byte one, with a path that fills its
    // field. Stale bytes or a stale length from the first packet would make the comparison fail.
    ASSERT_TRUE(gxframe::readUploadPacket(small, QString(300, QLatin1Char('p')), packet));
    EXPECT_EQ(packet, expected(QString(300, QLatin1Char('p')), smallBytes));

    // A missing file, an empty path and a directory all fail. The packet must come back empty,
    // because it still holds the previous upload when the first of these calls is made.
    for (const QString& unreadable : {dir.filePath("missing.jpg"), QString(), dir.path()}) {
        EXPECT_FALSE(gxframe::readUploadPacket(unreadable, "/C/A/P.JPG", packet)) << unreadable.toStdString();
        EXPECT_TRUE(packet.isEmpty());
    }
}

TEST(FrameSyncFiles, TheFileListKeepsOnlyPicturesByTheirUUIDs)
{
    // Spaces around a path and the case of the extension don't matter. Dropped are R.INI (no
    // picture), S.JPG (its line has 255 characters), Z.JPG (one folder too deep) and /E.JPG/F (the
    // extension is on the folder). For U.JPG, what follows the first 256 characters is ignored.
    const QString list = line("/C/A/P.jpg") + "\n" + line("/C/A/Q.JPG  ") + "\n" + line("/C/A/R.INI") + "\n"
                       + line("/C/X.JPG") + "\n" + line("/Y.Jpg") + "\n" + line("/C/A/S.JPG", 255) + "\n"
                       + line("  /D/B/T.JPG") + "\n" + line("/C/A/B/Z.JPG") + "\n" + line("/E.JPG/F") + "\n"
                       + line("/C/A/U.JPG") + "tail that is not part of the path\n";
    const pw::Value tree(gxframe::parseFileList(list.toUtf8()));
    // Pictures at the third level are listed without their extension, so the keys can be compared
    // with photo UUIDs. Entries higher up keep their full name: X.JPG stands beside album A, and
    // Y.Jpg beside the channels.
    const pw::Value expected(pw::Dictionary{
        {"C", pw::Dictionary{{"A", pw::Dictionary{{"P", {}}, {"Q", {}}, {"U", {}}}}, {"X.JPG", pw::Dictionary{}}}},
        {"D", pw::Dictionary{{"B", pw::Dictionary{{"T", {}}}}}},
        {"Y.Jpg", pw::Dictionary{}},
    });
    EXPECT_EQ(tree, expected) << tree.debugString().toStdString();
    EXPECT_TRUE(gxframe::parseFileList(QByteArray()).empty());
    // The first 256 bytes alone would be a good line, but the two bytes after them are not valid
    // UTF-8, and that voids the whole list.
    EXPECT_TRUE(gxframe::parseFileList(line("/C/A/P.JPG").toUtf8() + "\xFF\xFE").empty());
}

TEST_F(FrameSyncCommands, IdsCountInHexAndEachCommandCarriesItsData)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    QStringList ids;
    // Eleven requests are needed to see the step from "9" to "A". The deletions below continue
    // with "B" and "C", so all three commands draw on one counter.
    for (int i = 0; i < 11; ++i)
        ids << device->getFileList(QStringLiteral("CH%1").arg(i));
    EXPECT_EQ(ids, QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A"}));
    EXPECT_EQ(device->deleteChannel("CH"), "B");
    EXPECT_EQ(device->deleteAlbum("/CH/AL"), "C");
    // The album deletion was sent last. Once it has arrived, the records of the earlier commands
    // can be read too.
    ASSERT_TRUE(frame.waitForPacket(MODE_DELETE_ALBUM));

    const auto lists = frame.received(MODE_GET_FILELIST);
    ASSERT_EQ(lists.size(), 11u);
    EXPECT_EQ(lists[10].head.idText(), "A");
    EXPECT_EQ(lists[10].data, "CH10");
    EXPECT_EQ(lists[10].head.datalen, 4u);
    EXPECT_EQ(frame.received(MODE_DELETE_CHANNEL).at(0).data, "CH");
    EXPECT_EQ(frame.received(MODE_DELETE_ALBUM).at(0).data, "/CH/AL");
    EXPECT_EQ(frame.received(MODE_DELETE_ALBUM).at(0).head.idText(), "C");

    // Nothing goes out for an empty argument or over a closed link.
    EXPECT_TRUE(device->getFileList(QString()).isEmpty());
    // Over a closed link, commands that return an id give an empty string, while deleteFile and
    // sendFile give -3. Deleting an empty path still returns 0, as there is nothing to delete.
    device->disconnect();
    EXPECT_TRUE(device->deleteChannel("CH").isEmpty());
    EXPECT_TRUE(device->deleteAlbum("/CH/AL").isEmpty());
    EXPECT_EQ(device->deleteFile("/CH/AL/P"), -3);
    EXPECT_EQ(device->deleteFile(QString()), 0);
    EXPECT_FALSE(device->deleteFolder("/CH"));
    EXPECT_EQ(device->sendFile("/CH.INI", "x"), -3);
}

TEST_F(FrameSyncCommands, ATransferStartsOnlyFromIdleAndOnlyOnce)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);

    // Two starts at once: exactly one passes.
    QString first, second;
    // Each thread writes its own string, and both are read only after the join, so the race lies
    // in setSyncProperty alone. The loser gets an empty string.
    std::thread other([&] { second = device->setSyncProperty(); });
    first = device->setSyncProperty();
    other.join();
    EXPECT_EQ(int(first.isEmpty()) + int(second.isEmpty()), 1);
    EXPECT_EQ(device->status(), GXDevice::Syncing);
    EXPECT_TRUE(device->isSyncing());
    EXPECT_TRUE(device->setSyncProperty().isEmpty());
    EXPECT_EQ(device->status(), GXDevice::Syncing);
    ASSERT_TRUE(frame.waitForPacket(MODE_START_SYNC));
    const auto start = frame.received(MODE_START_SYNC).at(0);
    // The start uses a fixed text as its id instead of a number from the counter, so its result
    // can be looked up by name.
    EXPECT_EQ(start.head.idText(), "setSyncProperty");
    EXPECT_EQ(start.head.datalen, 0u);
    // Peeking leaves the result in place, so the call below can still fetch it. That call passes a
    // wait of 0 because the answer is known to be there.
    ASSERT_TRUE(advanceUntil([&] { return device->peekAsyncCmdResult("setSyncProperty").has_value(); }));
    EXPECT_EQ(device->getAsyncCmdResult("setSyncProperty", 0), (pw::Dictionary{{"result", 0}}));

    EXPECT_TRUE(device->sendSyncResult(true));
    EXPECT_EQ(device->status(), GXDevice::Connected);
    // Success is reported as a file upload packet of type 1 without data. Failure goes out as a
    // key action instead, which is why the two checks look at different modes.
    const auto result = frame.received(MODE_SET_FILE_SYNC).back();
    EXPECT_EQ(result.head.type, 1);
    EXPECT_EQ(result.head.datalen, 0u);
    EXPECT_TRUE(device->sendSyncResult(false));
    EXPECT_EQ(frame.received(MODE_SET_KEY_ACTION).back().head.key, GXDeviceTiberne::kKeySyncNotCompleted);

    // A refused start leaves the frame idle again.
    framesim::Reaction refuse;
    refuse.confirmation = kConfirmRefused;
    frame.script(MODE_START_SYNC, refuse);
    // The start must undo everything it set up: the status returns to Connected, and no result
    // remains under the fixed id for a later transfer to pick up by mistake.
    EXPECT_TRUE(device->setSyncProperty().isEmpty());
    EXPECT_EQ(device->status(), GXDevice::Connected);
    EXPECT_FALSE(device->peekAsyncCmdResult("setSyncProperty").has_value());
    device->disconnect();
    // With the link closed, a failed start must leave the status at Disconnected and not reset it
    // to Connected.
    EXPECT_TRUE(device->setSyncProperty().isEmpty());
    EXPECT_EQ(device->status(), GXDevice::Disconnected);
}

TEST_F(FrameSyncCommands, UploadsAndTheFramesRefusals)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    auto channel = addGalleryChannel("Trip", {1});
    auto album = channel->albums().at(0);
    auto photo = album->photos().at(0);
    // The base path has no extension; the photo's record adds .INI and its picture .JPG.
    const QString base = gxframe::photoBasePath(channel->uuid(), album->uuid(), photo->uuid());

    EXPECT_EQ(device->syncPhotoLibraryInfo(channel), 0);
    EXPECT_EQ(device->syncPhotoLibraryInfo(album), 0);
    EXPECT_EQ(device->syncPhotoLibraryInfo(photo), 0);
    // An object that is neither channel, album nor photo gives -3. The list of uploads checked
    // below shows that nothing was sent for it.
    EXPECT_EQ(device->syncPhotoLibraryInfo(std::make_shared<GXPLObject>()), -3);
    const framesim::CardFiles card = frame.cardFiles();
    // The picture source of the fixture plays no online channel here: no source.
    EXPECT_EQ(card.at(gxframe::channelRecordPath(channel->uuid())),
              gxframe::channelSyncRecord("Trip", "<b>About</b> Trip", "Unknown"));
    EXPECT_EQ(card.at(gxframe::albumRecordPath(channel->uuid(), album->uuid())).left(12), "Trip album 0");
    EXPECT_EQ(card.at(base + ".INI"), gxframe::syncRecord(photo->title(), QString()));
    EXPECT_EQ(card.at(base + ".JPG"), photo->imageDataForResolution(QSizeF(960, 960)));
    // The order matters: a photo's record goes before its picture, so a refused record can stop
    // the picture.
    EXPECT_EQ(uploads(frame), QStringList({gxframe::channelRecordPath(channel->uuid()),
                                           gxframe::albumRecordPath(channel->uuid(), album->uuid()), base + ".INI",
                                           base + ".JPG"}));

    // Each refusal reaches the caller; a refused record sends no picture.
    for (const int refusal : {kConfirmRefused, kConfirmSaveFailed, kConfirmCardFull, kConfirmSavingFailed}) {
        frame.clearRecords();
        framesim::Settings settings = frame.settings();
        // Just the record is refused; the picture would be accepted. Its absence from the uploads
        // therefore shows that the host stopped by itself.
        settings.refusedFiles = {{base + ".INI", refusal}};
        frame.setSettings(settings);
        EXPECT_EQ(device->syncPhotoLibraryInfo(photo), refusal);
        EXPECT_EQ(uploads(frame), QStringList({base + ".INI"}));
    }
    // An unreadable photo sends nothing at all.
    frame.clearRecords();
    // The last refusal of the record is still set on the frame. Getting kPhotoUnreadable instead
    // of that refusal shows that the photo is read before its record is sent.
    QFile::remove(photo->path());
    EXPECT_EQ(device->syncPhotoLibraryInfo(photo), GXDeviceTiberne::kPhotoUnreadable);
    EXPECT_TRUE(uploads(frame).isEmpty());
    device->disconnect();
}

TEST_F(FrameSyncCommands, APictureThatFitsTheFrameGoesAsStoredAndALargerOneFitted)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    auto channel = addGalleryChannel("Sizes", {0});
    auto album = channel->albums().at(0);
    struct Case {
        QSize size;
        bool asStored;
    };
    // The longer side decides, and the limit is exclusive: 959 goes out as stored, while a side of
    // exactly 960 is already encoded anew.
    const Case cases[] = {{{48, 32}, true}, {{959, 40}, true}, {{960, 40}, false}, {{40, 1200}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        auto photo = addPhoto(album, "Sized");
        QImage picture(c.size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray stored;
        QBuffer buffer(&stored);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 80);
        ASSERT_TRUE(photo->writeImageData(stored));

        frame.clearCards();
        EXPECT_EQ(device->syncPhotoLibraryInfo(photo), 0);
        const QByteArray sent = frame.cardFiles().at(gxframe::photoBasePath(channel->uuid(), album->uuid(), photo->uuid()) + ".JPG");
        EXPECT_EQ(sent == stored, c.asStored);
        // Whether stored or fitted, the bytes sent are those imageDataForResolution returns for
        // 960 by 960.
        EXPECT_EQ(sent, photo->imageDataForResolution(QSizeF(960, 960)));
        EXPECT_LT(std::max(QImage::fromData(sent).width(), QImage::fromData(sent).height()), 961);
    }
    // Bytes that are no picture are not sent, record included.
    auto broken = addPhoto(album, "Broken");
    // Writing accepts any bytes, so the failure first shows when the photo is synced. The empty
    // card proves that the picture was checked before the record went out.
    ASSERT_TRUE(broken->writeImageData("not a picture"));
    frame.clearCards();
    EXPECT_EQ(device->syncPhotoLibraryInfo(broken), GXDeviceTiberne::kPhotoUnreadable);
    EXPECT_TRUE(frame.cardFiles().empty());
    device->disconnect();
}

TEST_F(FrameSyncCommands, TheSimulatedCardRefusesAnUploadPastItsFreeSpace)
{
    auto& frame = addFrame();
    framesim::Settings settings = frame.settings();
    settings.cards = {framesim::Card{"SD", "SD card", 4, 2, true}}; // 2 KiB free
    // This affects the recorded packets alone. The files on the card keep their contents, as the
    // comparison of cardFiles below shows.
    settings.keepUploadData = false;
    frame.setSettings(settings);
    auto device = connectedFrame(frame);
    const QByteArray kib(1024, 'k');
    EXPECT_EQ(device->sendFile("/A.JPG", kib), 0);
    EXPECT_EQ(device->sendFile("/B.JPG", kib), 0);
    // Two files of 1024 bytes have used up the 2048 available, so a single further byte is
    // refused.
    EXPECT_EQ(device->sendFile("/C.JPG", "x"), kConfirmCardFull);
    // A file sent again counts once; a deletion, and a file put there by hand, count too.
    EXPECT_EQ(device->sendFile("/B.JPG", kib), 0);
    // deleteFile takes the path without its extension: "/A" removes /A.JPG.
    EXPECT_EQ(device->deleteFile("/A"), 0);
    EXPECT_EQ(device->deleteFile("/B"), 0);
    EXPECT_TRUE(frame.cardFiles().empty());
    EXPECT_EQ(device->sendFile("/C.JPG", kib + kib), 0);
    // Placing a file by hand skips the space check: the card is already full with the 2048 bytes
    // of /C.JPG. The next upload is refused.
    frame.setCardFile({}, "/D.JPG", "d");
    EXPECT_EQ(device->sendFile("/E.JPG", "e"), kConfirmCardFull);
    EXPECT_EQ(frame.cardFiles(), (framesim::CardFiles{{"/C.JPG", kib + kib}, {"/D.JPG", "d"}}));
    // Without their data, the records keep the path field alone.
    const auto recorded = frame.received(MODE_SET_FILE_SYNC);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.front().data, gxframe::uploadData("/A.JPG", {}));
    // The header is recorded as it arrived, so its length still counts the 1024 bytes that were
    // not kept.
    EXPECT_EQ(recorded.front().head.datalen, 255u + 1024u);
    device->disconnect();
}

TEST_F(FrameSyncCommands, FileDeletionReadsTheFramesErrorNumberFirst)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    framesim::Settings settings = frame.settings();
    frame.setCardFile({}, "/C/A/P.INI", "r");
    frame.setCardFile({}, "/C/A/P.JPG", "j");
    frame.setCardFile({}, "/C/A/Q.JPG", "j");

    settings.deleteFileError = 2;
    frame.setSettings(settings);
    EXPECT_EQ(device->deleteFile("/C/A/P"), -3);
    // The host sent the deletion three times before it gave up and returned -3.
    EXPECT_EQ(frame.received(MODE_DELETE_FILE).size(), 3u);
    EXPECT_EQ(frame.cardFiles().size(), 3u);

    settings.deleteFileError = 0;
    frame.setSettings(settings);
    EXPECT_EQ(device->deleteFile("/C/A/P"), 0);
    EXPECT_EQ(frame.received(MODE_DELETE_FILE).back().data, "/C/A/P");
    // One deletion removes both files of the photo, record and picture, and leaves its neighbour Q
    // alone.
    EXPECT_EQ(frame.cardFiles(), (framesim::CardFiles{{"/C/A/Q.JPG", "j"}}));
    // The command link is in step again: the next command gets its own confirmation.
    EXPECT_TRUE(device->deleteFolder("/C"));
    EXPECT_EQ(frame.received(MODE_SET_KEY_ACTION).back().head.key, GXDeviceTiberne::kKeyDeleteFolder);
    EXPECT_TRUE(frame.cardFiles().empty());
    device->disconnect();
}

TEST_F(FrameSyncCommands, AnswersAreKeptOnlyForCommandsThatWaitForThem)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    framesim::Reaction noAnswer;
    noAnswer.answer = false;
    // A count of -1 keeps the reaction in force for every later request, including the file list
    // asked for at the end. The commands still succeed and return ids, so the test can supply the
    // answers itself.
    noAnswer.times = -1;
    frame.script(MODE_GET_FILELIST, noAnswer);
    frame.script(MODE_DELETE_CHANNEL, noAnswer);
    const QString list = device->getFileList("C");
    const QString deletion = device->deleteChannel("C");
    ASSERT_FALSE(list.isEmpty());
    ASSERT_FALSE(deletion.isEmpty());

    // An answer for an id nobody waits for, a deletion answer too short to
    // hold its code, then an empty file list.
    ASSERT_TRUE(frame.sendRaw(answerPacket(MODE_GET_FILELIST, "77", line("/C/A/P.JPG").toUtf8())
                              + answerPacket(MODE_DELETE_CHANNEL, deletion, QByteArray(2, '\0'))
                              + answerPacket(MODE_GET_FILELIST, list, QByteArray())));
    // The file list is the last of the three packets, so once its result is there the two before
    // it have been handled as well.
    ASSERT_TRUE(advanceUntil([&] { return device->peekAsyncCmdResult(list).value_or(pw::Dictionary()).size() == 1; }));
    EXPECT_FALSE(device->peekAsyncCmdResult("77").has_value());
    // An empty list is still an answer: the result is present and holds an empty dictionary.
    EXPECT_EQ(device->getAsyncCmdResult(list, 0), (pw::Dictionary{{"result", pw::Dictionary{}}}));

    // The two-byte answer must have left the command waiting, or this complete one would find
    // nobody to take it.
    ASSERT_TRUE(frame.sendRaw(answerPacket(MODE_DELETE_CHANNEL, deletion, code(-7))));
    ASSERT_TRUE(advanceUntil([&] { return device->peekAsyncCmdResult(deletion).has_value(); }));
    EXPECT_EQ(device->getAsyncCmdResult(deletion, 0), (pw::Dictionary{{"result", -7}}));
    // Fetching a result removes it, so a second fetch for the same id finds nothing.
    EXPECT_FALSE(device->getAsyncCmdResult(deletion, 5).has_value());

    // A wait for an answer ends with the link, long before its time-out.
    const QString pending = device->getFileList("C");
    std::atomic<bool> ended{false};
    // Starts as true so that the false checked below can come only from the wait itself. It is
    // read after the join, when the waiter can no longer write it.
    bool answered = true;
    std::thread waiter([&] {
        answered = device->getAsyncCmdResult(pending, 86400).has_value();
        ended.store(true);
    });
    frame.closeLinks();
    // The clock is moved by far less than the 86400 the waiter allows, so it is the closed link
    // that ends the wait and not the time-out.
    ASSERT_TRUE(advanceUntil([&] { return ended.load(); }, 5));
    waiter.join();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(device->peekAsyncCmdResult(pending).has_value());
}
