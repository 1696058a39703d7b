#include "Platform/X11/GreyPicture.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A PNG read row by row holds only the page: past this many pixels its decoding still takes seconds, and no
// screenshot of ours is longer than a 1,920 × 69,900 one.
constexpr qint64 streamedPixelLimit = qint64(1) << 27;
// An interlaced PNG's rows come in seven passes over the whole picture, so its grey pixels are held in full until
// the last pass: 32 MB.
constexpr qint64 heldPixelLimit = qint64(1) << 25;
// Rows are turned grey a strip at a time, the strip at most this many bytes (and one row at least).
constexpr qint64 stripBytes = qint64(1) << 20;

// Transparent areas as white paper, then 8-bit grey as Qt turns the picture's colours into grey.
QImage flatGrey(QImage image) {
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// Scales grey rows down by area as they arrive: each page pixel is the mean of the picture's area it covers,
// fractions of pixels at its edges counted by the fraction. Exact integer sums, so a picture of the page's size
// comes out unchanged. Holds the page and two rows of sums.
class AreaScaler {
public:
    AreaScaler(QSize from, QSize to)
        : m_from(from), m_page(to, QImage::Format_Grayscale8), m_rowSums(size_t(to.width())),
          m_sums(size_t(to.width())), m_nextSums(size_t(to.width())) {}

    bool isNull() const { return m_page.isNull(); }
    QImage page() const { return m_page; }

    void add(const uchar* row) {
        const qint64 fromWidth = m_from.width();
        const qint64 width = m_page.width();
        if (fromWidth == width && m_from.height() == m_page.height()) {
            std::memcpy(m_page.scanLine(m_row++), row, size_t(width));
            return;
        }
        // Across, in 1/fromWidth of a page pixel.
        std::fill(m_rowSums.begin(), m_rowSums.end(), 0);
        qint64 column = 0;
        for (qint64 x = 0; x < fromWidth; ++x) {
            const qint64 start = x * width;
            const qint64 end = start + width;
            while ((column + 1) * fromWidth <= start) {
                ++column;
            }
            const qint64 edge = (column + 1) * fromWidth;
            if (end <= edge) {
                m_rowSums[size_t(column)] += row[x] * width;
            } else {
                m_rowSums[size_t(column)] += row[x] * (edge - start);
                m_rowSums[size_t(column) + 1] += row[x] * (end - edge);
            }
        }
        // Down, in 1/fromHeight of a page pixel.
        const qint64 fromHeight = m_from.height();
        const qint64 height = m_page.height();
        const qint64 start = m_sourceRow++ * height;
        const qint64 end = start + height;
        const qint64 edge = (m_row + 1) * fromHeight;
        const qint64 here = std::min(end, edge) - start;
        for (size_t i = 0; i < m_sums.size(); ++i) {
            m_sums[i] += m_rowSums[i] * here;
        }
        if (end > edge) {
            for (size_t i = 0; i < m_sums.size(); ++i) {
                m_nextSums[i] += m_rowSums[i] * (end - edge);
            }
        }
        if (end >= edge) {
            const qint64 area = fromWidth * fromHeight;
            uchar* out = m_page.scanLine(int(m_row++));
            for (size_t i = 0; i < m_sums.size(); ++i) {
                out[i] = uchar((m_sums[i] + area / 2) / area);
            }
            m_sums.swap(m_nextSums);
            std::fill(m_nextSums.begin(), m_nextSums.end(), 0);
        }
    }

private:
    QSize m_from;
    QImage m_page;
    std::vector<qint64> m_rowSums;
    std::vector<qint64> m_sums;
    std::vector<qint64> m_nextSums;
    qint64 m_sourceRow = 0;
    int m_row = 0;
};

// The state of one PNG decode. libpng reports errors by a long jump, so everything with a destructor lives here,
// outside the frames the jump leaves, and only plain code runs between libpng's calls and the jump.
struct PngDecode {
    QIODevice* device = nullptr;
    const std::atomic<bool>* stop = nullptr;
    char message[200] = {};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    // Rows as libpng hands them: 8-bit grey, or 32-bit pixels in Qt's (A)RGB32 order.
    QImage::Format format = QImage::Format_Grayscale8;
    QColorSpace colorSpace;
    // Rows of up to the picture's width, turned grey together.
    QImage strip;
    int rowWidth = 0;
    int stripRows = 0;
    int stripFirstRow = 0;
    int pass = -1;
    bool outOfMemory = false;
    // Interlaced pictures: every grey pixel until the last pass.
    QImage held;
    AreaScaler* scaler = nullptr;

    uchar* nextRow(int row) {
        if (stripRows == 0) {
            stripFirstRow = row;
        }
        return strip.scanLine(stripRows++);
    }

    bool stripFull() const { return stripRows == strip.height(); }

    bool stopped() {
        if (stop && stop->load()) {
            qstrncpy(message, "The picture's decoding was stopped.", sizeof message);
            return true;
        }
        return false;
    }

    // The strip's rows, grey, to the page or, for a pass of an interlaced picture, to their places in it.
    void flush() {
        if (stripRows == 0) {
            return;
        }
        QImage rows(strip.constBits(), rowWidth, stripRows, strip.bytesPerLine(), strip.format());
        rows.setColorSpace(colorSpace);
        const QImage grey = format == QImage::Format_Grayscale8 ? rows : flatGrey(rows);
        const int count = stripRows;
        stripRows = 0;
        if (grey.isNull()) {
            outOfMemory = true;
            return;
        }
        for (int i = 0; i < count; ++i) {
            const uchar* line = grey.constScanLine(i);
            if (pass < 0) {
                scaler->add(line);
                continue;
            }
            uchar* target = held.scanLine(int(PNG_ROW_FROM_PASS_ROW(png_uint_32(stripFirstRow + i), pass)));
            for (int x = 0; x < rowWidth; ++x) {
                target[PNG_COL_FROM_PASS_COL(png_uint_32(x), pass)] = line[x];
            }
        }
    }
};

[[noreturn]] void pngFailed(png_structp png, png_const_charp message) {
    auto* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
    qstrncpy(decode->message, message ? message : "", sizeof decode->message);
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep data, size_t length) {
    auto* decode = static_cast<PngDecode*>(png_get_io_ptr(png));
    if (decode->device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length)) {
        png_error(png, "The picture's data ends early.");
    }
}

// The colour space Qt's PNG reader gives the picture, which its conversion to grey follows.
QColorSpace colorSpaceOf(png_structp png, png_infop info) {
    if (png_get_valid(png, info, PNG_INFO_iCCP)) {
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        png_get_iCCP(png, info, &name, &compression, &profile, &length);
        const QColorSpace space =
            QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length)));
        if (space.isValid()) {
            return space;
        }
    }
    if (png_get_valid(png, info, PNG_INFO_sRGB)) {
        return QColorSpace::SRgb;
    }
    double gamma = 0;
    if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA(png, info, &gamma) && gamma > 0) {
        return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, float(1 / gamma));
    }
    return {};
}

// Reads the header and sets libpng to hand over 8-bit rows. No destructors past the jump point.
bool readHeader(png_structp png, png_infop info, PngDecode& decode) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    // Text is of no use to the page; its chunks are skipped rather than inflated.
    static const png_byte textChunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, textChunks, 3);
    png_read_info(png, info);
    int depth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &decode.width, &decode.height, &depth, &colorType, &interlace, nullptr, nullptr);
    decode.interlaced = interlace != PNG_INTERLACE_NONE;
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && !transparency) {
        png_set_expand_gray_1_2_4_to_8(png);
        decode.format = QImage::Format_Grayscale8;
    } else {
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
        decode.format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_bgr(png);
        if (!alpha) {
            png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        }
#else
        png_set_swap_alpha(png);
        if (!alpha) {
            png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
        }
#endif
    }
    png_read_update_info(png, info);
    return true;
}

// Reads `rows` rows of the current pass into the decode's strips; false once the decode is stopped.
// Called only under readRows' jump point, and holds nothing with a destructor.
bool readPass(png_structp png, PngDecode& decode, png_uint_32 rows) {
    for (png_uint_32 y = 0; y < rows; ++y) {
        png_read_row(png, decode.nextRow(int(y)), nullptr);
        if (decode.stripFull()) {
            decode.flush();
            if (decode.stopped()) {
                return false;
            }
        }
    }
    decode.flush();
    return true;
}

// Reads every row into the decode's strips. No destructors past the jump point.
bool readRows(png_structp png, PngDecode& decode) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    if (!decode.interlaced) {
        decode.rowWidth = int(decode.width);
        return readPass(png, decode, decode.height);
    }
    // Without libpng's interlace handling each pass comes as a smaller picture of its own, empty passes left out.
    for (int pass = 0; pass < 7; ++pass) {
        const png_uint_32 rows = PNG_PASS_ROWS(decode.height, pass);
        const png_uint_32 columns = PNG_PASS_COLS(decode.width, pass);
        if (rows == 0 || columns == 0) {
            continue;
        }
        decode.pass = pass;
        decode.rowWidth = int(columns);
        if (!readPass(png, decode, rows)) {
            return false;
        }
    }
    return true;
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

QImage readPng(QIODevice& device, qint64 maxPixels, int maxSide, QString* error, const std::atomic<bool>* stop) {
    const auto failed = [error](const QString& message) {
        if (error) {
            *error = message;
        }
        return QImage();
    };
    PngDecode decode;
    decode.device = &device;
    decode.stop = stop;
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, &pngFailed, &pngWarned);
    if (!reader.png || !(reader.info = png_create_info_struct(reader.png))) {
        return failed(QStringLiteral("Out of memory."));
    }
    png_set_read_fn(reader.png, &decode, &pngRead);
    if (!readHeader(reader.png, reader.info, decode)) {
        return failed(QString::fromUtf8(decode.message));
    }
    const QSize size(int(decode.width), int(decode.height));
    const qint64 pixels = qint64(decode.width) * decode.height;
    if (pixels > (decode.interlaced ? heldPixelLimit : streamedPixelLimit)) {
        return failed(QStringLiteral("The picture is too large: %1 × %2 pixels.").arg(size.width()).arg(size.height()));
    }
    decode.colorSpace = colorSpaceOf(reader.png, reader.info);
    AreaScaler scaler(size, GreyPicture::pageSize(size, maxPixels, maxSide));
    decode.scaler = &scaler;
    const int pixelBytes = decode.format == QImage::Format_Grayscale8 ? 1 : 4;
    decode.strip = QImage(size.width(),
                          int(std::clamp<qint64>(stripBytes / (qint64(size.width()) * pixelBytes), 1, size.height())),
                          decode.format);
    if (decode.interlaced) {
        decode.held = QImage(size, QImage::Format_Grayscale8);
    }
    if (scaler.isNull() || decode.strip.isNull() || (decode.interlaced && decode.held.isNull())) {
        return failed(QStringLiteral("Out of memory."));
    }
    if (!readRows(reader.png, decode)) {
        return failed(QString::fromUtf8(decode.message));
    }
    if (decode.outOfMemory) {
        return failed(QStringLiteral("Out of memory."));
    }
    if (decode.interlaced) {
        for (int y = 0; y < decode.held.height(); ++y) {
            scaler.add(decode.held.constScanLine(y));
        }
    }
    return scaler.page();
}

// Other formats as Qt's readers decode them, scaled while decoding where the format can.
QImage readWithQt(QIODevice& device, qint64 maxPixels, int maxSide, QString* error) {
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (const QSize size = reader.size(); size.isValid() && size != GreyPicture::pageSize(size, maxPixels, maxSide)) {
        reader.setScaledSize(GreyPicture::pageSize(size, maxPixels, maxSide));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (error) {
            *error = reader.errorString();
        }
        return image;
    }
    image.setDevicePixelRatio(1);
    if (const QSize page = GreyPicture::pageSize(image.size(), maxPixels, maxSide); page != image.size()) {
        image = image.scaled(page, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return flatGrey(image);
}

} // namespace

QSize GreyPicture::pageSize(QSize size, qint64 maxPixels, int maxSide) {
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > maxPixels) {
        const double factor = std::sqrt(double(maxPixels) / double(pixels));
        size = {std::max(1, int(size.width() * factor)), std::max(1, int(size.height() * factor))};
    }
    if (size.width() > maxSide || size.height() > maxSide) {
        size = size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo({1, 1});
    }
    return size;
}

QImage GreyPicture::read(const QString& path, qint64 maxPixels, int maxSide, QString* error,
                         const std::atomic<bool>* stop) {
    // Opened without waiting, and read only when it is a regular file: a pipe or device would never end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) {
            *error = qt_error_string(errno);
        }
        return {};
    }
    QFile file;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error) {
            *error = QStringLiteral("The picture is not a regular file.");
        }
        return {};
    }
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    if (file.peek(8) == pngSignature) {
        return readPng(file, maxPixels, maxSide, error, stop);
    }
    return readWithQt(file, maxPixels, maxSide, error);
}
