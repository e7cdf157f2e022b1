/*
 * Turns each paper's texts into pages of positioned texts, rules and bands, and then paints those
 * pages onto a cairo surface. Layouter does the first half: it measures text with pango, moves a
 * cursor down the page and opens a new page when the next piece does not fit. draw does the second
 * half and decides nothing about position, so the PDF and the pictures come from the same pages.
 * The two halves agree only while they shape text with the same fonts, options and resolution,
 * which is why both go through shape and fontOptions.
 */
#include "paper_draw.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>

namespace dc::paper {

namespace {

// Sizes in points (1/72 inch). A roll is cut where its content ends; a long one runs on in parts.
struct Format {
  // base is the body text size; the other text sizes and most gaps are multiples of it. For a
  // roll, height is the longest one part may grow, not the length it ends up with.
  double width, height, margin, base;
  bool roll;
  int dots;  // default picture width
};

// Any name not matched here gets the A4 measures.
Format formatOf(const std::string& f) {
  if (f == "A5") return {419.53, 595.28, 22, 6.9, false, 1748};
  if (f == "THERMAL_80") return {226.77, 1600, 9, 7.4, true, 1152};
  if (f == "THERMAL_58") return {164.41, 1600, 6, 6.3, true, 768};
  return {595.28, 841.89, 30, 8.4, false, 2480};
}

// Pango layouts and contexts are GObjects and are released by unref; the other types below have
// their own free calls.
struct LayoutDeleter { void operator()(PangoLayout* l) const { g_object_unref(l); } };
struct ContextDeleter { void operator()(PangoContext* c) const { g_object_unref(c); } };
struct FontDeleter { void operator()(PangoFontDescription* d) const { pango_font_description_free(d); } };
struct OptionsDeleter { void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); } };
struct SurfaceDeleter { void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); } };
struct CairoDeleter { void operator()(cairo_t* c) const { cairo_destroy(c); } };
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// Unhinted metrics: text measures the same in the PDF and at every picture width, so a layout
// worked out once draws the same everywhere.
std::unique_ptr<cairo_font_options_t, OptionsDeleter> fontOptions() {
  std::unique_ptr<cairo_font_options_t, OptionsDeleter> o(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(o.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(o.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(o.get(), CAIRO_ANTIALIAS_GRAY);
  return o;
}

// size is in points; grey runs from 0 for black to 1 for white.
struct Style {
  double size;
  bool bold = false;
  int align = 0;  // 0 left, 1 centre, 2 right
  double grey = 0.08;
};

// One piece of a page: a text in a box of a given width, a rule, or a tinted band.
struct Op {
  // A Text wraps at w. A Band fills the box from its top left corner. A Rule is a stroke centred
  // on y, with h as its thickness.
  enum Kind { Text, Rule, Band } kind;
  double x, y, w, h;
  std::string text;
  Style style{0};
};

struct Page {
  double width, height;
  std::vector<Op> ops;
};

// Used both to measure and to draw; a setting changed for one alone would make lines break
// differently from the height reserved for them.
void shape(PangoLayout* l, const std::string& text, const Style& s, double width) {
  std::unique_ptr<PangoFontDescription, FontDeleter> fd(pango_font_description_from_string("DejaVu Sans, Lohit Devanagari, Lohit Gujarati, Sans"));
  // An absolute size is in device units and is not scaled by the resolution; one unit is a point
  // here, and pango counts 1024 parts to a unit.
  pango_font_description_set_absolute_size(fd.get(), s.size * PANGO_SCALE);
  pango_font_description_set_weight(fd.get(), s.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(l, fd.get());
  pango_layout_set_width(l, static_cast<int>(width * PANGO_SCALE));
  // Breaks between words where possible and inside a word that is wider than its box, so a long
  // code stays in its column.
  pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(l, s.align == 1 ? PANGO_ALIGN_CENTER : s.align == 2 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
  // Plain text, never markup: a name with "<" or "&" prints as typed.
  pango_layout_set_text(l, text.c_str(), -1);
}

class Layouter {
 public:
  explicit Layouter(const Format& f) : f_(f), ctx_(pango_font_map_create_context(pango_cairo_font_map_get_default())) {
    auto o = fontOptions();
    pango_cairo_context_set_font_options(ctx_.get(), o.get());
    pango_cairo_context_set_resolution(ctx_.get(), 72);
    // The width between the margins, 595.28 - 2 * 30 = 535.28 on A4.
    inner_ = f_.width - 2 * f_.margin;
  }

  // Handles one paper at a time, starting from an empty page list, so the same Layouter can be
  // used again. finish comes last because the page total is not known before then.
  std::vector<Page> lay(const Paper& p) {
    pages_.clear();
    if (f_.roll) layRoll(p); else laySheet(p);
    finish();
    return std::move(pages_);
  }

 private:
  Format f_;
  std::unique_ptr<PangoContext, ContextDeleter> ctx_;
  // y_ is the distance from the top of the last page to the next free spot.
  double inner_ = 0, y_ = 0;
  std::vector<Page> pages_;

  double heightOf(const std::string& text, const Style& s, double w) {
    // Pango gives an empty text the height of one line; returning 0 lets callers put absent texts
    // without leaving a gap.
    if (text.empty()) return 0;
    LayoutPtr l(pango_layout_new(ctx_.get()));
    shape(l.get(), text, s, w);
    int pw = 0, ph = 0;
    pango_layout_get_size(l.get(), &pw, &ph);
    return static_cast<double>(ph) / PANGO_SCALE;
  }

  // Places text on the last page and returns its height. It neither moves y_ nor checks the fit;
  // the caller does both.
  double put(const std::string& text, const Style& s, double x, double y, double w) {
    if (text.empty()) return 0;
    double h = heightOf(text, s, w);
    pages_.back().ops.push_back({Op::Text, x, y, w, h, text, s});
    return h;
  }
  // A negative x or w stands for the left margin or the full inner width.
  void rule(double y, double grey = 0.75, double x = -1, double w = -1) {
    pages_.back().ops.push_back({Op::Rule, x < 0 ? f_.margin : x, y, w < 0 ? inner_ : w, 0.6, "", Style{0, false, 0, grey}});
  }
  void band(double x, double y, double w, double h, double grey) { pages_.back().ops.push_back({Op::Band, x, y, w, h, "", Style{0, false, 0, grey}}); }

  Style base() const { return {f_.base}; }
  Style small() const { return {f_.base * 0.86, false, 0, 0.35}; }
  Style label() const { return {f_.base * 0.8, true, 0, 0.4}; }

  void newPage() {
    pages_.push_back({f_.width, f_.height, {}});
    y_ = f_.margin;
  }
  // Sheets keep two base sizes free above the bottom margin for the page number that finish adds.
  // On A4 content may reach 841.89 - 30 - 16.8 = 795.09, and the number starts at 803.49.
  bool fits(double h) const { return y_ + h <= f_.height - f_.margin - (f_.roll ? 0 : f_.base * 2); }

  // ---- sheets ----

  void sheetHead(const Paper& p, bool first) {
    newPage();
    // y_ stays put, so the copy text on the right shares the title's line.
    if (!p.copy.empty()) put(p.copy, {f_.base * 0.85, false, 2, 0.35}, f_.margin, y_, inner_);
    y_ += put(p.title, {f_.base * 1.45, true, 1}, f_.margin, y_, inner_) + f_.base * 0.8;
    // Later pages carry a short head: the shop's name and the first meta pair, enough to match a
    // loose sheet to its document.
    if (!first) {
      std::string cont = p.shop.empty() ? "" : p.shop[0];
      if (!p.meta.empty()) cont += " · " + p.meta[0].label + " " + p.meta[0].value;
      y_ += put(cont + " (continued)", small(), f_.margin, y_, inner_) + f_.base * 0.6;
      rule(y_);
      y_ += f_.base * 0.6;
      return;
    }
    double leftW = inner_ * 0.58, rightX = f_.margin + inner_ * 0.6, rightW = inner_ * 0.4;
    double ly = y_, ry = y_;
    for (size_t i = 0; i < p.shop.size(); ++i)
      ly += put(p.shop[i], i == 0 ? Style{f_.base * 1.55, true} : base(), f_.margin, ly, leftW) + (i == 0 ? f_.base * 0.25 : 0);
    for (auto& m : p.meta) {
      // Label and value start at the same height and the taller one counts, so a wrapped value is
      // not printed over by the next pair.
      double h = std::max(put(m.label, small(), rightX, ry, rightW * 0.42), put(m.value, {f_.base, true, 2}, rightX + rightW * 0.42, ry, rightW * 0.58));
      ry += h + f_.base * 0.2;
    }
    y_ = std::max(ly, ry) + f_.base * 0.6;
    rule(y_, 0.3);
    y_ += f_.base * 0.7;
  }

  void sheetParties(const Paper& p) {
    if (p.parties.empty()) return;
    // The parties share the width equally: two on A4 get (535.28 - 8.4) / 2 = 263.44 each. The
    // empty test has to come first, as size() - 1 is unsigned and would wrap round at zero.
    double gap = f_.base, w = (inner_ - gap * (p.parties.size() - 1)) / p.parties.size();
    double bottom = y_;
    for (size_t i = 0; i < p.parties.size(); ++i) {
      double x = f_.margin + i * (w + gap), y = y_;
      y += put(p.parties[i].heading, label(), x, y, w) + f_.base * 0.2;
      for (size_t k = 0; k < p.parties[i].lines.size(); ++k) y += put(p.parties[i].lines[k], k == 0 ? Style{f_.base, true} : base(), x, y, w);
      bottom = std::max(bottom, y);
    }
    y_ = bottom + f_.base * 0.8;
  }

  std::vector<double> widths(const Paper& p) const {
    double sum = 0;
    for (auto& c : p.columns) sum += c.weight;
    std::vector<double> out;
    // Weights are relative and need not add up to 1: weights 1, 3 and 1 give a fifth, three fifths
    // and a fifth of the width.
    for (auto& c : p.columns) out.push_back(inner_ * c.weight / sum);
    return out;
  }

  void tableHead(const Paper& p, const std::vector<double>& w) {
    double pad = f_.base * 0.35, h = 0;
    for (size_t i = 0; i < p.columns.size(); ++i) h = std::max(h, heightOf(p.columns[i].title, label(), w[i] - 2 * pad));
    // The band goes in before the titles because pages are painted in order; added later it would
    // cover them.
    band(f_.margin, y_, inner_, h + 2 * pad, 0.9);
    double x = f_.margin;
    for (size_t i = 0; i < p.columns.size(); ++i) {
      put(p.columns[i].title, {label().size, true, p.columns[i].right ? 2 : 0, 0.25}, x + pad, y_ + pad, w[i] - 2 * pad);
      x += w[i];
    }
    y_ += h + 2 * pad;
  }

  // Must mirror tableRow in padding, styles and the note under the second cell, since laySheet
  // decides on a page turn from this height before anything is placed. Cells beyond the columns
  // are ignored in both.
  double rowHeight(const Row& r, const std::vector<double>& w) {
    double pad = f_.base * 0.35, h = 0;
    for (size_t i = 0; i < r.cells.size() && i < w.size(); ++i) {
      double ch = heightOf(r.cells[i], base(), w[i] - 2 * pad);
      if (i == 1) ch += heightOf(r.note, small(), w[i] - 2 * pad);
      h = std::max(h, ch);
    }
    return h + 2 * pad;
  }

  void tableRow(const Paper& p, const Row& r, const std::vector<double>& w, double h) {
    double pad = f_.base * 0.35, x = f_.margin;
    for (size_t i = 0; i < r.cells.size() && i < w.size(); ++i) {
      Style s = base();
      s.align = p.columns[i].right ? 2 : 0;
      double ch = put(r.cells[i], s, x + pad, y_ + pad, w[i] - 2 * pad);
      if (i == 1) put(r.note, small(), x + pad, y_ + pad + ch, w[i] - 2 * pad);
      x += w[i];
    }
    y_ += h;
    rule(y_, 0.85);
  }

  // Totals on the right, the amount in words on the left; returns their height without placing them.
  double totalsHeight(const Paper& p) {
    double tw = inner_ * 0.42, lw = inner_ * 0.52, th = 0;
    // Strong lines are measured at the base size and stretched by 1.25, a little over the 1.2 at
    // which sheetTotals draws them.
    for (auto& t : p.totals) th += std::max(heightOf(t.label, base(), tw * 0.6), heightOf(t.value, base(), tw * 0.4)) * (t.strong ? 1.25 : 1) + f_.base * 0.45;
    double wh = heightOf("Amount in words", label(), lw) + heightOf(p.words, base(), lw);
    return std::max(th, wh) + f_.base;
  }

  void sheetTotals(const Paper& p) {
    y_ += f_.base * 0.6;
    double tw = inner_ * 0.42, tx = f_.margin + inner_ - tw, lw = inner_ * 0.52, ty = y_;
    for (auto& t : p.totals) {
      Style s = t.strong ? Style{f_.base * 1.2, true} : base();
      double h = std::max(heightOf(t.label, s, tw * 0.6), heightOf(t.value, s, tw * 0.4));
      // Reaches 0.2 of a base size above and below the text, which stays within the 0.45 gap
      // between lines.
      if (t.strong) band(tx - f_.base * 0.3, ty - f_.base * 0.2, tw + f_.base * 0.3, h + f_.base * 0.4, 0.88);
      put(t.label, s, tx, ty, tw * 0.6);
      Style v = s;
      v.align = 2;
      put(t.value, v, tx + tw * 0.6, ty, tw * 0.4);
      ty += h + f_.base * 0.45;
    }
    double wy = y_;
    if (!p.words.empty()) {
      wy += put("Amount in words", label(), f_.margin, wy, lw) + f_.base * 0.2;
      wy += put(p.words, base(), f_.margin, wy, lw);
    }
    // The totals and the words run down side by side from the same height; what follows starts
    // below the longer one.
    y_ = std::max(ty, wy) + f_.base;
  }

  double notesHeight(const Block& b, double w) {
    double h = heightOf(b.heading, label(), w);
    for (auto& l : b.lines) h += heightOf(l, small(), w);
    return h + f_.base * 0.6;
  }

  // Each block moves whole to a new page when it does not fit in what is left of this one. turn
  // must open a page and leave y_ below its head.
  void notesAndSign(const Paper& p, const std::function<void()>& turn) {
    for (auto& b : p.notes) {
      if (!fits(notesHeight(b, inner_))) turn();
      y_ += put(b.heading, label(), f_.margin, y_, inner_);
      for (auto& l : b.lines) y_ += put(l, small(), f_.margin, y_, inner_);
      y_ += f_.base * 0.6;
    }
    if (p.signFor.empty()) return;
    // Six base sizes, 50.4 points on A4, are kept together so the shop's name, the space to sign
    // and the signatory line land on one page.
    double h = f_.base * 6;
    if (!fits(h)) turn();
    double w = inner_ * 0.45, x = f_.margin + inner_ - w;
    put("For " + p.signFor, {f_.base, true, 2}, x, y_, w);
    put("Authorised signatory", {f_.base * 0.9, false, 2, 0.35}, x, y_ + h - f_.base * 1.6, w);
    y_ += h;
  }

  void laySheet(const Paper& p) {
    sheetHead(p, true);
    sheetParties(p);
    auto w = widths(p);
    tableHead(p, w);
    for (auto& r : p.rows) {
      double h = rowHeight(r, w);
      // Checked before the row is placed, so a row is not split over two pages. h still holds
      // after the turn because the column widths do not change.
      if (!fits(h)) {
        sheetHead(p, false);
        tableHead(p, w);
      }
      tableRow(p, r, w, h);
    }
    // No table head here: what follows the turn is totals, notes or the signature, not rows.
    auto turn = [&] { sheetHead(p, false); };
    if (!fits(totalsHeight(p))) turn();
    sheetTotals(p);
    notesAndSign(p, turn);
  }

  // ---- rolls: one column, the lines as two short rows each ----

  void rollTurn() {
    // Cuts the finished part just below its content; the new part starts with the full height
    // limit again.
    pages_.back().height = y_ + f_.margin;
    newPage();
  }
  void rollPut(const std::string& text, const Style& s) {
    double h = heightOf(text, s, inner_);
    if (!fits(h)) rollTurn();
    y_ += put(text, s, f_.margin, y_, inner_);
  }
  void rollPair(const std::string& l, const std::string& r, const Style& s, double split = 0.62) {
    Style v = s;
    v.align = 2;
    double h = std::max(heightOf(l, s, inner_ * split), heightOf(r, v, inner_ * (1 - split)));
    // The fit is checked once for the taller side, before either is placed, so label and value
    // stay on the same part.
    if (!fits(h)) rollTurn();
    put(l, s, f_.margin, y_, inner_ * split);
    put(r, v, f_.margin + inner_ * split, y_, inner_ * (1 - split));
    y_ += h;
  }
  void gap(double k = 0.5) { y_ += f_.base * k; }

  void layRoll(const Paper& p) {
    newPage();
    if (!p.copy.empty()) rollPut(p.copy, {f_.base * 0.85, false, 1, 0.35});
    for (size_t i = 0; i < p.shop.size(); ++i) rollPut(p.shop[i], i == 0 ? Style{f_.base * 1.3, true, 1} : Style{f_.base * 0.9, false, 1});
    gap();
    rollPut(p.title, {f_.base * 1.15, true, 1});
    gap();
    for (auto& m : p.meta) rollPair(m.label, m.value, small(), 0.45);
    for (auto& b : p.parties) {
      gap(0.4);
      rollPut(b.heading, label());
      for (auto& l : b.lines) rollPut(l, small());
    }
    gap();
    rule(y_, 0.3);
    gap();
    for (auto& r : p.rows) {
      // Cells "1" and "Tea" print as "1. Tea"; a single cell stands alone.
      std::string head = r.cells.size() > 1 ? r.cells[0] + ". " + r.cells[1] : r.cells.empty() ? "" : r.cells[0];
      rollPut(head, {f_.base, true});
      if (!r.note.empty()) rollPut(r.note, small());
      std::string detail;
      // Takes the cells between the name and the last one, each with its column's title. With
      // titles Qty and Rate, the cells 1, Tea, 2, 50.00, 100.00 give "Qty 2 · Rate 50.00", and
      // 100.00 goes on the right.
      for (size_t i = 2; i + 1 < r.cells.size() && i < p.columns.size(); ++i) {
        std::string cell = r.cells[i];
        // A line break made for a narrow sheet column would break up the detail line.
        std::replace(cell.begin(), cell.end(), '\n', ' ');
        detail += (detail.empty() ? "" : " · ") + p.columns[i].title + " " + cell;
      }
      rollPair(detail, r.cells.size() > 2 ? r.cells.back() : "", small(), 0.7);
      gap(0.35);
    }
    rule(y_, 0.3);
    gap();
    for (auto& t : p.totals) rollPair(t.label, t.value, t.strong ? Style{f_.base * 1.1, true} : base());
    gap();
    if (!p.words.empty()) rollPut(p.words, small());
    for (auto& b : p.notes) {
      gap(0.4);
      if (!b.heading.empty()) rollPut(b.heading, label());
      for (auto& l : b.lines) rollPut(l, small());
    }
    if (!p.signFor.empty()) {
      gap(2);
      rollPut("For " + p.signFor, {f_.base * 0.9, false, 1, 0.35});
    }
    // The last part is cut here, since rollTurn cuts only those before it.
    pages_.back().height = y_ + f_.margin;
  }

  // Page numbers on sheets of more than one page.
  void finish() {
    size_t n = pages_.size();
    // pages_ holds one paper's pages, so each copy counts from 1, and a single sheet carries no
    // number.
    if (f_.roll || n < 2) return;
    for (size_t i = 0; i < n; ++i) {
      auto& page = pages_[i];
      std::string t = "Page " + std::to_string(i + 1) + " of " + std::to_string(n);
      Style s{f_.base * 0.8, false, 1, 0.4};
      page.ops.push_back({Op::Text, f_.margin, page.height - f_.margin - f_.base, inner_, heightOf(t, s, inner_), t, s});
    }
  }
};

std::vector<Page> layAll(const std::vector<Paper>& papers, const std::string& format) {
  Layouter lay(formatOf(format));
  std::vector<Page> out;
  for (auto& p : papers)
    for (auto& page : lay.lay(p)) out.push_back(std::move(page));
  return out;
}

// Works in points; any scaling to pixels is already set on the context by the caller.
void draw(cairo_t* cr, const Page& page) {
  auto opts = fontOptions();
  for (auto& op : page.ops) {
    double g = op.style.grey;
    cairo_set_source_rgb(cr, g, g, g);
    if (op.kind == Op::Band) {
      cairo_rectangle(cr, op.x, op.y, op.w, op.h);
      cairo_fill(cr);
    } else if (op.kind == Op::Rule) {
      cairo_set_line_width(cr, op.h);
      cairo_move_to(cr, op.x, op.y);
      cairo_line_to(cr, op.x + op.w, op.y);
      cairo_stroke(cr);
    } else {
      LayoutPtr l(pango_cairo_create_layout(cr));
      PangoContext* ctx = pango_layout_get_context(l.get());
      pango_cairo_context_set_font_options(ctx, opts.get());
      pango_cairo_context_set_resolution(ctx, 72);
      // The layout was made before the options and resolution were changed, so it has to be told
      // to drop what it worked out from the old ones.
      pango_layout_context_changed(l.get());
      shape(l.get(), op.text, op.style, op.w);
      // Pango takes the current point as the layout's top left corner, not as a baseline.
      cairo_move_to(cr, op.x, op.y);
      pango_cairo_show_layout(cr, l.get());
    }
  }
}

// Cairo hands over its output in chunks; closure must point to the std::string that collects them.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int defaultWidthPx(const std::string& format) { return formatOf(format).dots; }

std::string pdfOf(const std::vector<Paper>& papers, const std::string& format) {
  auto pages = layAll(papers, format);
  std::string out;
  // Without papers the result is an empty string; pages[0] below needs at least one page.
  if (pages.empty()) return out;
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> s(cairo_pdf_surface_create_for_stream(append, &out, pages[0].width, pages[0].height));
  // The file's title names the document: its kind and number.
  if (!papers.empty()) {
    std::string title = papers[0].title;
    if (!papers[0].meta.empty()) title += " " + papers[0].meta[0].value;
    cairo_pdf_surface_set_metadata(s.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  }
  std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(s.get()));
  for (auto& page : pages) {
    // The size has to be set before anything is drawn on the page; roll parts differ in height.
    cairo_pdf_surface_set_size(s.get(), page.width, page.height);
    draw(cr.get(), page);
    cairo_show_page(cr.get());
  }
  cr.reset();
  // Cairo may hold back bytes until the surface is finished, so this must come before out is
  // returned.
  cairo_surface_finish(s.get());
  return out;
}

std::vector<Picture> picturesOf(const std::vector<Paper>& papers, const std::string& format, int widthPx) {
  auto f = formatOf(format);
  // Zero or less means the format's own width.
  int w = widthPx > 0 ? widthPx : f.dots;
  double scale = w / f.width;
  std::vector<Picture> out;
  for (auto& page : layAll(papers, format)) {
    // The height follows the width in proportion: A4 at 2480 pixels gives 841.89 * 2480 / 595.28,
    // rounded to 3507.
    int h = static_cast<int>(std::lround(page.height * scale));
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(s.get()));
    // A new image surface starts out black, so the paper is painted white first.
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), scale, scale);
    draw(cr.get(), page);
    cr.reset();
    Picture pic{"", w, h};
    cairo_surface_write_to_png_stream(s.get(), append, &pic.png);
    out.push_back(std::move(pic));
  }
  return out;
}

}  // namespace dc::paper
