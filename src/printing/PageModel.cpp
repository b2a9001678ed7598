/*
 * Builds paper setups, turns font styles into QFont, and looks texts and fonts up in the page
 * model. The paper factories start from the struct defaults (A4 portrait, 10 mm margins) and swap
 * the two sides for landscape, while custom paper clears its margins. Document keeps a table of
 * distinct fonts, and TextBox::font holds an index into that table.
 */
#include "printing/PageModel.h"

namespace printing {

PageSetup PageSetup::a4(bool landscape)
{
    PageSetup s;
    // Landscape swaps only the sides: A4 becomes 297 × 210 mm and keeps its 10 mm margins.
    if (landscape)
        std::swap(s.widthMm, s.heightMm);
    return s;
}

PageSetup PageSetup::letter(bool landscape)
{
    PageSetup s;
    s.widthMm = 215.9;
    s.heightMm = 279.4;
    if (landscape)
        std::swap(s.widthMm, s.heightMm);
    return s;
}

PageSetup PageSetup::custom(double widthMm, double heightMm)
{
    PageSetup s;
    s.widthMm = widthMm;
    s.heightMm = heightMm;
    // margins() returns a reference to s, so this return copies out the zero-margin setup.
    return s.margins(0);
}

PageSetup& PageSetup::margins(double allMm) { return margins(allMm, allMm, allMm, allMm); }

PageSetup& PageSetup::margins(double left, double top, double right, double bottom)
{
    leftMm = left;
    topMm = top;
    rightMm = right;
    bottomMm = bottom;
    return *this;
}

QFont FontStyle::toFont() const
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    // Hinting would make widths depend on the device resolution; layout measures once for all.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QStringList Page::textList() const
{
    QStringList out;
    out.reserve(texts.size());
    for (const auto& t : texts)
        out << t.text;
    return out;
}

const TextBox* Page::findText(const QString& text) const
{
    for (const auto& t : texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

int Document::fontIndex(const FontStyle& font)
{
    // Compares all five FontStyle fields, so a style placed twice shares one index. Because fonts
    // are only ever appended, indexes already handed out stay valid: the first style gets 0 and
    // the next distinct one gets 1.
    const auto i = fonts.indexOf(font);
    if (i >= 0)
        return int(i);
    fonts.append(font);
    return int(fonts.size() - 1);
}

} // namespace printing
