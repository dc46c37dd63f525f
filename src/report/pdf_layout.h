#pragma once
// The page layout of the records' PDFs, drawn with cairo and laid out with pango: text that wraps
// in its cells, tables whose header row comes again on every page they run onto, rows kept with
// the next one, and pages begun on purpose. The whole document is laid out before the first page
// is drawn, so that every page can say "Page X of Y".

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantor::report {
struct ErasureRecord;
}

namespace vantor::report::pdf {

// A4 in points, with margins of 15 mm.
inline constexpr double kPageWidth = 595.276;
inline constexpr double kPageHeight = 841.890;
inline constexpr double kMargin = 42.52;
inline constexpr double kHeaderHeight = 26;  // the id line and its rule
inline constexpr double kFooterHeight = 30;  // the checksum and the page number
inline constexpr double kBodyTop = kMargin + kHeaderHeight;
inline constexpr double kBodyBottom = kPageHeight - kMargin - kFooterHeight;
inline constexpr double kBodyWidth = kPageWidth - 2 * kMargin;
inline constexpr double kCellPadding = 2.5;

inline constexpr const char* kFont = "DejaVu Sans";

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

// The most characters of one text on the page. More would run over a page, and a row is never
// split: the whole text stays in the JSON record, the page says where it was cut.
inline constexpr std::size_t kMostShown = 3000;

// Markup for a text as DisplayText shows it, newlines included: a name or a reason is one line.
// Cut after kMostShown bytes, with the mark of the cut.
std::string Escaped(const std::string& text);
// The same for a text of several lines (the notes): each line as DisplayText shows it.
std::string EscapedLines(const std::string& text);

struct Cell {
    double x = 0;
    double width = 0;
    Layout layout;
    bool shaded = false;
};

// A line of the flow: one text across the page, or the cells of a table row.
struct Row {
    std::vector<Cell> cells;
    double height = 0;
    bool ruled = false;       // a table row: its cells get borders
    bool keepWithNext = false;  // a heading: never alone at the foot of a page
    int table = -1;           // the table whose header row is repeated on a new page
    double spaceBefore = 0;
    bool newPage = false;     // begins a page of its own
};

class Document {
public:
    explicit Document(cairo_t* cr) : cr_(cr) {}

    Layout Text(const std::string& markup, double width, double size = 9) {
        Layout layout(pango_cairo_create_layout(cr_));
        PangoFontDescription* font = pango_font_description_from_string(kFont);
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        pango_layout_set_font_description(layout.get(), font);
        pango_font_description_free(font);
        pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_markup(layout.get(), markup.c_str(), -1);
        return layout;
    }

    void Paragraph(const std::string& markup, double size = 9, double spaceBefore = 3, bool keepWithNext = false) {
        Row row;
        row.spaceBefore = spaceBefore;
        row.keepWithNext = keepWithNext;
        row.cells.push_back(Cell{0, kBodyWidth, Text(markup, kBodyWidth, size)});
        Add(std::move(row));
    }

    void Heading(const std::string& text) { Paragraph("<b>" + Escaped(text) + "</b>", 11, 10, true); }

    // The next row begins a new page.
    void NewPage() { newPage_ = true; }

    // A label and its value, as the summary lists them.
    void Field(const std::string& label, const std::string& markupValue) {
        constexpr double kLabelWidth = 135;
        Row row;
        row.spaceBefore = 1;
        row.cells.push_back(Cell{0, kLabelWidth, Text("<b>" + Escaped(label) + "</b>", kLabelWidth - 6)});
        row.cells.push_back(Cell{kLabelWidth, kBodyWidth - kLabelWidth, Text(markupValue, kBodyWidth - kLabelWidth)});
        Add(std::move(row));
    }

    // Starts a table: its header row is drawn now and again at the top of every page it runs onto.
    int Table(const std::vector<std::pair<std::string, double>>& columns) {
        widths_ = columns;
        headers_.push_back(TableRow({}, true));
        for (std::size_t i = 0; i < columns.size(); ++i) {
            Row& header = headers_.back();
            header.cells[i].layout = Text("<b>" + Escaped(columns[i].first) + "</b>", columns[i].second - 2 * kCellPadding);
        }
        MeasureRow(headers_.back());
        const int table = static_cast<int>(headers_.size()) - 1;
        Row first = CopyHeader(table);
        first.spaceBefore = 4;
        Add(std::move(first));
        return table;
    }

    void TableLine(int table, const std::vector<std::string>& markups) {
        Row row = TableRow(markups, false);
        row.table = table;
        Add(std::move(row));
    }

    // Places every row on its page; returns the number of pages.
    int Paginate() {
        pages_.assign(1, {});
        double y = kBodyTop;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            Row& row = rows_[i];
            double needed = row.spaceBefore + row.height;
            if (row.keepWithNext && i + 1 < rows_.size()) needed += rows_[i + 1].spaceBefore + rows_[i + 1].height;
            if ((row.newPage || y + needed > kBodyBottom) && y > kBodyTop) {
                pages_.emplace_back();
                y = kBodyTop;
                if (row.table >= 0) {
                    pages_.back().push_back({kHeader + static_cast<std::size_t>(row.table), y});
                    y += headers_[static_cast<std::size_t>(row.table)].height;
                }
            } else if (y > kBodyTop) {
                y += row.spaceBefore;
            }
            pages_.back().push_back({i, y});
            y += row.height;
        }
        return static_cast<int>(pages_.size());
    }

    void DrawPage(std::size_t page) {
        for (const auto& [index, y] : pages_[page])
            DrawRow(index >= kHeader ? headers_[index - kHeader] : rows_[index], y);
    }

    void DrawAt(const Layout& layout, double x, double y) {
        cairo_move_to(cr_, x, y);
        pango_cairo_show_layout(cr_, layout.get());
    }

private:
    static constexpr std::size_t kHeader = static_cast<std::size_t>(1) << 40;

    Row TableRow(const std::vector<std::string>& markups, bool header) {
        Row row;
        row.ruled = true;
        double x = 0;
        for (std::size_t i = 0; i < widths_.size(); ++i) {
            const double width = widths_[i].second;
            row.cells.push_back(Cell{x, width, Text(i < markups.size() ? markups[i] : std::string(), width - 2 * kCellPadding),
                                     header});
            x += width;
        }
        return row;
    }

    Row CopyHeader(int table) {
        const Row& header = headers_[static_cast<std::size_t>(table)];
        Row copy;
        copy.ruled = true;
        copy.keepWithNext = true;
        for (const Cell& cell : header.cells) {
            g_object_ref(cell.layout.get());
            copy.cells.push_back(Cell{cell.x, cell.width, Layout(cell.layout.get()), true});
        }
        copy.height = header.height;
        return copy;
    }

    void MeasureRow(Row& row) {
        row.height = 0;
        for (const Cell& cell : row.cells) {
            int width = 0, height = 0;
            pango_layout_get_size(cell.layout.get(), &width, &height);
            row.height = std::max(row.height, static_cast<double>(height) / PANGO_SCALE + (row.ruled ? 2 * kCellPadding : 0));
        }
    }

    void Add(Row row) {
        if (row.height == 0) MeasureRow(row);
        // No row may run past the foot of a page, where it would overprint the footer: what a
        // page cannot hold is cut, and the cut marked with an ellipsis.
        const double most = kBodyBottom - kBodyTop - (row.ruled ? 2 * kCellPadding : 0) - 40;
        if (row.height > most) {
            for (Cell& cell : row.cells) {
                pango_layout_set_height(cell.layout.get(), static_cast<int>(most * PANGO_SCALE));
                pango_layout_set_ellipsize(cell.layout.get(), PANGO_ELLIPSIZE_END);
            }
            MeasureRow(row);
        }
        row.newPage = row.newPage || newPage_;
        newPage_ = false;
        rows_.push_back(std::move(row));
    }

    void DrawRow(const Row& row, double y) {
        for (const Cell& cell : row.cells) {
            const double x = kMargin + cell.x;
            if (row.ruled) {
                cairo_rectangle(cr_, x, y, cell.width, row.height);
                if (cell.shaded) {
                    cairo_set_source_rgb(cr_, 0.91, 0.91, 0.91);
                    cairo_fill_preserve(cr_);
                }
                cairo_set_source_rgb(cr_, 0.4, 0.4, 0.4);
                cairo_set_line_width(cr_, 0.5);
                cairo_stroke(cr_);
                cairo_set_source_rgb(cr_, 0, 0, 0);
                DrawAt(cell.layout, x + kCellPadding, y + kCellPadding);
            } else {
                cairo_set_source_rgb(cr_, 0, 0, 0);
                DrawAt(cell.layout, x, y);
            }
        }
    }

    cairo_t* cr_;
    std::vector<Row> rows_;
    std::vector<Row> headers_;
    std::vector<std::pair<std::string, double>> widths_;
    std::vector<std::vector<std::pair<std::size_t, double>>> pages_;
    bool newPage_ = false;
};

// Who signed the JSON record, by which key, and the command that checks it without Vantor; or,
// plainly, that it is unsigned.
std::string SignatureMarkup(const ErasureRecord& record);

// A certificate of sanitization, on a page of its own, for every whole drive of the record.
void ComposeCertificates(Document& doc, const ErasureRecord& record);

}  // namespace vantor::report::pdf
