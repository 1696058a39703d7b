/*
 * Provides fixed pages of text, draws them as images and scores how far a reading strays from the
 * original. A caller takes a sample, renders it, has the image read by the engine under test, and
 * passes the lines that came back together with the sample's own lines to the error rate. Both
 * sides go through the same folding before they are compared, so differences in spacing or
 * character width cost nothing. The functions share no state apart from the sample list, which is
 * built once.
 */
#include "Support/TextSamples.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace {

QStringList split(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

// Works on whole code points, so a character outside the basic plane counts as one and not as two
// surrogates. Normalising comes before the blank test: an ideographic space folds to an ordinary
// one and is then dropped.
QList<uint> withoutBlanks(const QStringList& lines) {
    QList<uint> characters;
    // Compatibility forms fold: a full-width comma reads as a comma.
    for (const uint c : lines.join(QLatin1Char('\n')).normalized(QString::NormalizationForm_KC).toUcs4()) {
        // A line break is itself a space to QChar, so it is let through by name. Line structure
        // therefore counts: two lines read as one cost one edit.
        if (c == '\n' || !QChar::isSpace(c)) {
            characters.append(c);
        }
    }
    return characters;
}

} // namespace

const QList<TextSample>& TextSamples::all() {
    // Built on the first call and kept until the program ends, so references to the list or its
    // samples stay valid.
    static const QList<TextSample> samples = {
        {QStringLiteral("English"), QStringLiteral("en-US"), QStringLiteral("DejaVu Sans"),
         split("Every copy you make is kept in a history that you can search and paste from later.\n"
               "Open the bar with a keyboard shortcut, type a few letters, and press Return to paste.\n"
               "Pictures are read for their text, so a screenshot of a receipt is found by its total.\n"
               "Pin the clips you need every day to a pinboard and give each pinboard its own colour.\n"
               "Passwords copied from a password manager are never written to disk or shown again.\n"
               "The history lives in one file in your data folder and is replaced whole on every save.\n"
               "When the disk is full, the previous file stays in place and nothing kept is lost.\n"
               "Rich text keeps its fonts and links; paste it plain with a second key if you prefer.\n"
               "Files copied in the file manager appear as cards with their names and small previews.\n"
               "Colours copied from a design tool show a swatch, and the card gives their hex values.\n"
               "Numbers such as 42, 3.14 and 1,000,000 are read the same way as the words around them.\n"
               "A queue pastes several clips one after another into the window you were working in.\n"
               "Settings let you choose how long clips are kept, from one day to a whole year or more.\n"
               "Search matches words in any order and ignores case, accents and extra white space.\n"
               "Nothing leaves this machine unless you turn on a feature that says so in plain words.\n"
               "Thank you for reading this far; the quick brown fox jumps over the lazy dog again.")},
        {QStringLiteral("Simplified Chinese"), QStringLiteral("zh-Hans"), QStringLiteral("Noto Sans CJK SC"),
         split("剪贴板历史会保存你复制过的每一段文字和图片。\n"
               "按下快捷键打开搜索栏，输入几个字就能找到内容。\n"
               "图片中的文字会被识别，截图也可以通过文字搜索。\n"
               "常用的内容可以固定在收藏夹里，并设置不同颜色。\n"
               "从密码管理器复制的密码不会写入磁盘，也不会显示。\n"
               "所有记录保存在数据文件夹中的一个文件里。\n"
               "磁盘空间不足时，原来的文件保持不变，数据不会丢失。\n"
               "富文本保留字体和链接，也可以按另一个键粘贴纯文本。\n"
               "在文件管理器中复制的文件会显示名称和小预览图。\n"
               "设置中可以选择记录保存的时间，从一天到一年不等。\n"
               "搜索时不区分大小写，词语的顺序也没有关系。\n"
               "除非你打开相关功能，否则任何数据都不会离开这台电脑。\n"
               "今天的天气很好，我们一起去公园散步吧。\n"
               "感谢你的阅读，祝你工作顺利，生活愉快。")},
        {QStringLiteral("Traditional Chinese"), QStringLiteral("zh-Hant"), QStringLiteral("Noto Sans CJK TC"),
         split("剪貼簿歷史會保存你複製過的每一段文字和圖片。\n"
               "按下快捷鍵打開搜尋列，輸入幾個字就能找到內容。\n"
               "圖片中的文字會被辨識，截圖也可以透過文字搜尋。\n"
               "常用的內容可以固定在收藏夾裡，並設定不同顏色。\n"
               "從密碼管理器複製的密碼不會寫入磁碟，也不會顯示。\n"
               "所有記錄儲存在資料夾中的一個檔案裡。\n"
               "磁碟空間不足時，原來的檔案保持不變，資料不會遺失。\n"
               "豐富文字保留字型和連結，也可以按另一個鍵貼上純文字。\n"
               "在檔案管理員中複製的檔案會顯示名稱和小預覽圖。\n"
               "設定中可以選擇記錄保存的時間，從一天到一年不等。\n"
               "搜尋時不區分大小寫，詞語的順序也沒有關係。\n"
               "除非你開啟相關功能，否則任何資料都不會離開這台電腦。\n"
               "今天的天氣很好，我們一起去公園散步吧。\n"
               "感謝你的閱讀，祝你工作順利，生活愉快。")},
        {QStringLiteral("Japanese"), QStringLiteral("ja-JP"), QStringLiteral("Noto Sans CJK JP"),
         split("クリップボードの履歴には、コピーしたすべての文章と画像が残ります。\n"
               "ショートカットでバーを開き、数文字入力すると内容が見つかります。\n"
               "画像の中の文字も読み取られるので、スクリーンショットも検索できます。\n"
               "よく使う内容はピンボードに固定して、色を付けることができます。\n"
               "パスワード管理ソフトからコピーしたパスワードは保存されません。\n"
               "履歴はデータフォルダの中の一つのファイルに保存されます。\n"
               "ディスクがいっぱいのときも、前のファイルはそのまま残ります。\n"
               "リッチテキストは書体とリンクを保ち、別のキーで文字だけを貼り付けます。\n"
               "ファイルマネージャーでコピーしたファイルは名前と小さな画像で表示されます。\n"
               "設定では、履歴を残す期間を一日から一年まで選べます。\n"
               "検索では大文字と小文字を区別せず、言葉の順番も問いません。\n"
               "機能を有効にしない限り、データがこのコンピューターから出ることはありません。\n"
               "今日はとても良い天気なので、公園を散歩しましょう。\n"
               "最後まで読んでいただき、ありがとうございました。")},
    };
    return samples;
}

QImage TextSamples::render(const TextSample& sample, QSize size, int pixelSize) {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels; without the fill, the page behind the text would be
    // arbitrary.
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(sample.family);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Lines stand 1.6 times the text height apart, rounded down: 22 pixels give 35. The 16 English
    // lines then have baselines from 44 to 44 + 35 * 15 = 569, inside the default height of 700.
    const int step = pixelSize * 8 / 5;
    for (int i = 0; i < sample.lines.size(); ++i) {
        // The point given is the left end of the baseline, not the top of the text. Nothing wraps
        // or shrinks, so a line too long for the page is cut at its edge.
        painter.drawText(pixelSize, pixelSize * 2 + step * i, sample.lines.at(i));
    }
    // The painter outlives the return statement's use of the image, so painting is ended by hand
    // first.
    painter.end();
    return image;
}

// Returns edits divided by the expected length, so the result can pass 1: four wrong characters
// read where two were expected give 2.0. Reading "cat" for "cut" takes one substitution and gives
// 1/3.
double TextSamples::characterErrorRate(const QStringList& read, const QStringList& expected) {
    const QList<uint> a = withoutBlanks(read);
    const QList<uint> b = withoutBlanks(expected);
    // Avoids dividing by zero: with nothing expected, reading nothing is perfect and reading
    // anything is wholly wrong.
    if (b.isEmpty()) {
        return a.isEmpty() ? 0.0 : 1.0;
    }
    // One row of the Levenshtein table at a time.
    std::vector<qsizetype> previous(b.size() + 1);
    std::vector<qsizetype> current(b.size() + 1);
    // Row zero: with nothing read, matching the first j expected characters takes j insertions.
    for (qsizetype j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // The diagonal cell pairs the two characters, free when they are equal. In the next
            // line, the cell above drops a character that was read and the cell to the left adds
            // an expected one that was missed.
            const qsizetype substitution = previous[j - 1] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // The finished row becomes `previous`, which is why the result is read from there. If
        // nothing was read the loop never runs, and row zero gives b.size() / b.size() = 1.0.
        std::swap(previous, current);
    }
    return static_cast<double>(previous[b.size()]) / static_cast<double>(b.size());
}
