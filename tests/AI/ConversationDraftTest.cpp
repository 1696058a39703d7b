/*
 * Runs chosen clips through ConversationDraft::capture with a fake image reader and checks the
 * outcome: a draft with one material per clip, or an error whose message is shown to the user. A
 * data-driven test covers the refusals, a second test the contents of a successful draft. In both,
 * the reader's log of clip ids counts as much as the result, because it shows which clips capture
 * tried to read and where it stopped.
 */
#include "AI/ConversationDraft.h"
#include "Support/TestRegistry.h"

#include <QTest>
#include <variant>

// Lets clips travel through the test table, whose cells are QVariants; QList<ClipItem> is then
// usable as a column type too.
Q_DECLARE_METATYPE(ClipItem)

namespace {

// The id is not set here but comes from ClipItem itself, and Reader tells clips apart by it.
ClipItem clipOf(ClipType type, const std::optional<QString>& text = std::nullopt) {
    ClipItem clip;
    clip.type = type;
    clip.text = text;
    return clip;
}

ClipItem imageClip(const QString& title) {
    ClipItem clip = clipOf(ClipType::image);
    clip.imageFileName = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001.png");
    clip.customTitle = title;
    return clip;
}

ClipItem fileClip(const QString& path) {
    ClipItem clip = clipOf(ClipType::file);
    clip.fileURLs = {QUrl::fromLocalFile(path).toString()};
    return clip;
}

// A reader that answers from a table by clip and records whom it was asked about.
struct Reader {
    // A missing id and an empty value mean different things: the first makes the reader answer
    // nullopt, the second an image of zero bytes.
    QHash<QUuid, QByteArray> images;
    QList<QUuid> asked;

    ConversationDraft::ImageReader function() {
        // The function keeps a pointer to this Reader, so the Reader must stay in place for as
        // long as capture may call it.
        return [this](const ClipItem& item) -> std::optional<QByteArray> {
            asked.append(item.id);
            const auto found = images.constFind(item.id);
            return found == images.cend() ? std::nullopt : std::optional(*found);
        };
    }
};

// Success gives an empty string, so comparing with a nonempty message also proves that capture
// failed.
QString errorOf(const ConversationDraft::CaptureResult& result) {
    const auto* error = std::get_if<ConversationDraft::MaterialError>(&result);
    return error ? error->localizedDescription() : QString();
}

} // namespace

// From chosen clips to the materials of a conversation: all or nothing.
class ConversationDraftTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // "readable" and "asked" hold indexes into "clips", since the ids are only known once the
    // clips exist. The reader can answer for the first list; the second is what it must have been
    // asked about, in order.
    void refusedSelections_data() {
        QTest::addColumn<QList<ClipItem>>("clips");
        QTest::addColumn<QList<int>>("readable");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<int>>("asked");
        const ClipItem text = clipOf(ClipType::text, QStringLiteral("hello"));
        const ClipItem image = imageClip(QStringLiteral("Screenshot"));
        const ClipItem pdf = fileClip(QStringLiteral("/home/u/report.pdf"));
        QTest::newRow("nothing chosen") << QList<ClipItem>{} << QList<int>{}
                                        << "Select a text or image card with content first." << QList<int>{};
        // The text at 0 passes without a read, the image at 1 is asked for and missing, and one
        // missing image refuses the usable texts around it as well.
        QTest::newRow("image gone between texts")
            << QList<ClipItem>{text, image, clipOf(ClipType::text, QStringLiteral("more"))} << QList<int>{}
            << "The original image for “Screenshot” is missing. Copy the image again and retry." << QList<int>{1};
        // The image at 0 is read successfully before the blank text at 1 stops the capture, so one
        // read is logged although no draft results.
        QTest::newRow("blank text among usable clips")
            << QList<ClipItem>{image, clipOf(ClipType::text, QStringLiteral(" \n\t ")), text} << QList<int>{0}
            << "Select a text or image card with content first." << QList<int>{0};
        QTest::newRow("text without text") << QList<ClipItem>{clipOf(ClipType::richText)} << QList<int>{}
                                           << "Select a text or image card with content first." << QList<int>{};
        // A file clip is first tried as an image. Only when the reader has nothing for it does the
        // message about file paths appear, and the readable image behind it is not reached.
        QTest::newRow("file that is no picture")
            << QList<ClipItem>{pdf, image} << QList<int>{1}
            << "“report.pdf” is a file path. This draft supports text and images. Copy the file contents and retry."
            << QList<int>{0};
        // Here -1 stands for clip 0 answering with an empty array, which must count as missing and
        // not as a picture.
        QTest::newRow("zero bytes are no image")
            << QList<ClipItem>{image} << QList<int>{-1}
            << "The original image for “Screenshot” is missing. Copy the image again and retry." << QList<int>{0};
        // The title goes into a message template, so characters that look like a placeholder must
        // come out unchanged.
        QTest::newRow("a title with a placeholder shows as it is")
            << QList<ClipItem>{imageClip(QStringLiteral("50%@ off"))} << QList<int>{}
            << "The original image for “50%@ off” is missing. Copy the image again and retry." << QList<int>{0};
    }
    void refusedSelections() {
        QFETCH(QList<ClipItem>, clips);
        QFETCH(QList<int>, readable);
        QFETCH(QString, message);
        QFETCH(QList<int>, asked);
        Reader reader;
        for (const int index : readable) {
            // A negative index: the clip -index - 1 answers with no bytes at all.
            reader.images.insert(clips.at(index < 0 ? -index - 1 : index).id,
                                 index < 0 ? QByteArray() : QByteArrayLiteral("PNG"));
        }
        const ConversationDraft::CaptureResult result = ConversationDraft::capture(clips, reader.function());
        QCOMPARE(errorOf(result), message);
        QList<QUuid> askedIDs;
        for (const int index : asked) {
            askedIDs.append(clips.at(index).id);
        }
        // The reader is asked about image and file clips only, up to the first refusal.
        QCOMPARE(reader.asked, askedIDs);
    }

    // Text keeps its outer blanks, a color becomes its hex text, and a picture file becomes image
    // data with no text.
    void materialsKeepWhatTheClipsHold() {
        ClipItem spaced = clipOf(ClipType::text, QStringLiteral("  word  \n"));
        spaced.sourceAppName = QStringLiteral("Text Editor");
        spaced.sourceBundleID = QStringLiteral("org.gnome.TextEditor");
        ClipItem color = clipOf(ClipType::color);
        color.colorHex = QStringLiteral("#5B8DEF");
        const ClipItem picture = fileClip(QStringLiteral("/home/u/shot.png"));
        const QList<ClipItem> clips{spaced, color, picture};
        Reader reader;
        // The hex escape ends at P, which is no hex digit, so the data is the byte 0x89 followed
        // by "PNG bytes".
        reader.images.insert(picture.id, QByteArrayLiteral("\x89PNG bytes"));

        const auto first = ConversationDraft::capture(clips, reader.function());
        // The pointer reaches into the result, so "first" has to outlive each use of "draft".
        const auto* draft = std::get_if<ConversationDraft>(&first);
        QVERIFY(draft);
        QCOMPARE(draft->materials.size(), 3);
        const ConversationMaterial& text = draft->materials.at(0);
        QCOMPARE(text.text, std::optional(QStringLiteral("  word  \n")));
        QCOMPARE(text.imageData, std::nullopt);
        QCOMPARE(text.source, QStringLiteral("Text Editor"));
        QCOMPARE(text.sourceBundleID, spaced.sourceBundleID);
        QCOMPARE(text.title, spaced.displayTitle());
        QCOMPARE(draft->materials.at(1).text, std::optional(QStringLiteral("#5B8DEF")));
        // The color clip names no source app, so this fallback label is used.
        QCOMPARE(draft->materials.at(1).source, QStringLiteral("Clipboard"));
        const ConversationMaterial& image = draft->materials.at(2);
        QCOMPARE(image.imageData, std::optional(QByteArrayLiteral("\x89PNG bytes")));
        QCOMPARE(image.text, std::nullopt);
        // A file clip without a custom title is named after the last part of its path.
        QCOMPARE(image.title, QStringLiteral("shot.png"));
        QCOMPARE(reader.asked, QList<QUuid>{picture.id});

        // Capturing again makes new identities over the same clips.
        const auto second = ConversationDraft::capture(clips, reader.function());
        const auto* again = std::get_if<ConversationDraft>(&second);
        QVERIFY(again);
        QVERIFY(again->id != draft->id);
        for (qsizetype i = 0; i < clips.size(); ++i) {
            QVERIFY(again->materials.at(i).id != draft->materials.at(i).id);
            // The link back to the clip is what stays the same between two captures, while draft
            // and material ids change.
            QCOMPARE(again->materials.at(i).sourceClipID, clips.at(i).id);
        }
    }
};

QUILLFEN_TEST(ConversationDraftTest)
#include "ConversationDraftTest.moc"
