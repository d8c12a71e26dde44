// The reading of fill layers from their descriptors: a solid colour, a
// gradient or a pattern, each described by a descriptor behind a 4-byte
// version, into the layer record's fill.
#include "psd/Descriptor.h"
#include "psd/LayerParts.h"

#include <algorithm>

namespace {

// Turns a fill layer's descriptor into the fill fields of a LayerRecord. ReadFillLayer reads the
// whole descriptor first, then the layer's key picks one of three readers, which look values up by
// key and use defaults for missing ones. Each reader touches the record only after finding the
// object it depends on, so a false return leaves the fill as it was. Solid fills and gradient
// stops share ReadColor, driven by the table here: a class id, its colour space and its component
// keys in order, null where a space has fewer than four.
struct ColorClass {
    const char* szName;
    int nSpace;
    const char* szKeys[4];
};

const ColorClass kColorClasses[] = {
    {"RGBC", FillColorSpace::kRgb, {"Rd  ", "Grn ", "Bl  ", nullptr}},
    {"HSBC", FillColorSpace::kHsb, {"H   ", "Strt", "Brgh", nullptr}},
    {"CMYC", FillColorSpace::kCmyk, {"Cyn ", "Mgnt", "Ylw ", "Blck"}},
    {"LbCl", FillColorSpace::kLab, {"Lmnc", "A   ", "B   ", nullptr}},
    {"Grsc", FillColorSpace::kGrayscale, {"Gry ", nullptr, nullptr, nullptr}},
};

// A class id that is not in the table leaves out untouched, so a gradient stop then keeps the
// colour it was constructed with.
void ReadColor(const DescriptorValue& color, FillColor& out)
{
    for (const ColorClass& space : kColorClasses) {
        if (color.strEnum != space.szName)
            continue;
        out.nSpace = space.nSpace;
        // All four values are written, with 0 for an unused slot or a missing key, so nothing of
        // an earlier colour remains.
        for (int i = 0; i < 4; ++i)
            out.values[i] = space.szKeys[i] != nullptr ? color.Number(space.szKeys[i], 0) : 0;
        // Later versions store RGB as fractions under other keys.
        static const char* const kFloatRgb[] = {"redFloat", "greenFloat", "blueFloat"};
        // The absence of the red key alone selects the fractional form. Scaling by 255 brings it
        // to the range of the other form: a redFloat of 0.5 gives 127.5.
        if (out.nSpace == FillColorSpace::kRgb && color.Find("Rd  ") == nullptr) {
            for (int i = 0; i < 3; ++i)
                out.values[i] = color.Number(kFloatRgb[i], 0) * 255;
        }
        return;
    }
}

bool ReadSolidColor(const DescriptorValue& descriptor, LayerRecord& record)
{
    const DescriptorValue* color = descriptor.Find("Clr ");
    if (color == nullptr || color->type != DescriptorValue::Type::kObject)
        return false;
    record.nFillKind = FillKind::kSolid;
    ReadColor(*color, record.solidColor);
    return true;
}

// A value of another type counts as missing and gives the fallback.
bool Flag(const DescriptorValue& descriptor, const char* key, bool fallback)
{
    const DescriptorValue* value = descriptor.Find(key);
    return value != nullptr && value->type == DescriptorValue::Type::kBool ? value->bValue : fallback;
}

// Clamps while still a double, because converting a number beyond the int32 range would be
// undefined. With most at 4096, 5000 gives 4096, -3 gives 0 and 2047.9 is cut to 2047.
std::int32_t Whole(const DescriptorValue& stop, const char* key, std::int32_t fallback, std::int32_t most)
{
    return static_cast<std::int32_t>(std::clamp(stop.Number(key, fallback), 0.0, static_cast<double>(most)));
}

// A missing type (null) or an unlisted one gives a linear gradient.
int GradientTypeOf(const DescriptorValue* type)
{
    static const struct {
        const char* szName;
        int nType;
    } kTypes[] = {{"Lnr ", GradientType::kLinear},
                  {"Rdl ", GradientType::kRadial},
                  {"Angl", GradientType::kAngle},
                  {"Rflc", GradientType::kReflected},
                  {"Dmnd", GradientType::kDiamond}};
    for (const auto& known : kTypes) {
        if (type != nullptr && type->strEnum == known.szName)
            return known.nType;
    }
    return GradientType::kLinear;
}

// Stop locations lie on a scale of 4096, midpoints in percent.
constexpr std::int32_t kGradientScale = 4096;

bool ReadGradient(const DescriptorValue& descriptor, LayerRecord& record)
{
    const DescriptorValue* gradient = descriptor.Find("Grad");
    if (gradient == nullptr || gradient->type != DescriptorValue::Type::kObject)
        return false;
    GradientFill& out = record.gradient;
    // Starts from a fresh gradient, since the stops below are appended and would otherwise join
    // those of an earlier read.
    out = GradientFill{};
    // Type, angle, scale, flags and offset belong to the outer descriptor; only the two stop lists
    // come from the inner gradient object.
    out.nType = GradientTypeOf(descriptor.Find("Type"));
    out.fAngle = descriptor.Number("Angl", 90);
    out.fScale = descriptor.Number("Scl ", 100);
    out.bReverse = Flag(descriptor, "Rvrs", false);
    out.bAlignWithLayer = Flag(descriptor, "Algn", true);
    if (const DescriptorValue* offset = descriptor.Find("Ofst"); offset != nullptr) {
        out.fOffsetX = offset->Number("Hrzn", 0);
        out.fOffsetY = offset->Number("Vrtc", 0);
    }
    // Colour and opacity stops are separate lists, which may differ in length and locations. Stops
    // keep the file's order, and a missing list leaves its vector empty.
    if (const DescriptorValue* colors = gradient->Find("Clrs"); colors != nullptr) {
        for (const DescriptorValue& stop : colors->list) {
            GradientColorStop color;
            // A location of 1024 lies a quarter of the way along the gradient.
            color.nLocation = Whole(stop, "Lctn", 0, kGradientScale);
            color.nMidpoint = Whole(stop, "Mdpn", 50, 100);
            if (const DescriptorValue* value = stop.Find("Clr "); value != nullptr)
                ReadColor(*value, color.color);
            out.colorStops.push_back(color);
        }
    }
    if (const DescriptorValue* opacities = gradient->Find("Trns"); opacities != nullptr) {
        for (const DescriptorValue& stop : opacities->list) {
            GradientOpacityStop opacity;
            opacity.nLocation = Whole(stop, "Lctn", 0, kGradientScale);
            opacity.nMidpoint = Whole(stop, "Mdpn", 50, 100);
            // Opacity stays a double in percent, so a fraction such as 33.3 is kept.
            opacity.fOpacity = std::clamp(stop.Number("Opct", 100), 0.0, 100.0);
            out.opacityStops.push_back(opacity);
        }
    }
    record.nFillKind = FillKind::kGradient;
    return true;
}

// The pattern's pixels live in the document's pattern blocks, found by the
// id (psd/Patterns.h).
std::string Narrow(const std::u16string& text)
{
    std::string out;
    // Works per UTF-16 unit, so the length is kept: an accented letter becomes one question mark,
    // a surrogate pair two.
    for (const char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

bool ReadPattern(const DescriptorValue& descriptor, LayerRecord& record, std::string& patternId)
{
    const DescriptorValue* pattern = descriptor.Find("Ptrn");
    if (pattern == nullptr || pattern->type != DescriptorValue::Type::kObject)
        return false;
    PatternFill& out = record.pattern;
    out = PatternFill{};
    // Without an id the caller's patternId stays as it was; an id value that is not text gives an
    // empty one.
    if (const DescriptorValue* id = pattern->Find("Idnt"); id != nullptr)
        patternId = Narrow(id->strText);
    out.scale = descriptor.Number("Scl ", 100);
    if (const DescriptorValue* phase = descriptor.Find("phase"); phase != nullptr) {
        out.phaseX = phase->Number("Hrzn", 0);
        out.phaseY = phase->Number("Vrtc", 0);
    }
    record.nFillKind = FillKind::kPattern;
    return true;
}

} // namespace

bool ReadFillLayer(const std::string& key, CSpanReader& reader, LayerRecord& record, std::string& patternId)
{
    // The number is read only to step over it. A read past the end needs no check here, because
    // the reader then stays failed for the descriptor that follows.
    reader.U32(); // the version, 16
    DescriptorValue descriptor;
    if (!ReadDescriptor(reader, descriptor))
        return false;
    if (key == "SoCo")
        return ReadSolidColor(descriptor, record);
    if (key == "GdFl")
        return ReadGradient(descriptor, record);
    if (key == "PtFl")
        return ReadPattern(descriptor, record, patternId);
    // Any other key is refused, though the reader has already moved past the descriptor.
    return false;
}
