// STEP assemblies for tests, written as CAD systems write them: products whose definitions an
// assembly uses (NEXT_ASSEMBLY_USAGE_OCCURRENCE), each use placed by a transformed relationship
// between the part's representation and the assembly's (ITEM_DEFINED_TRANSFORMATION between
// two AXIS2_PLACEMENT_3D), or by a MAPPED_ITEM; parts in millimetres or inches.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tervane::test {

// Builds the text of a STEP file step by step in memory. Part and Assembly return an index into
// products_, not an instance number, and Use and Map take those indexes, so a child and its parent
// must both exist before they are joined. Finished entities go straight into data_, while the
// members of each representation gather in its product's items, since later uses still add to
// them. File writes the representations last, from whatever has gathered by then, and changes
// nothing, so it can be called again after more uses.
class StepAssembly {
public:
    // A part: its points, in its own units; without `product`, a representation alone, for
    // mapping.
    int Part(const std::vector<std::array<double, 3>>& points, bool inches = false,
             bool product_ = true) {
        // With a product, the first part takes #100 to #105 for the product's entities and #106 to
        // #109 for its origin placement, so its first point is #110. The units change the context
        // the representation names, not the coordinates: a 1 stays 1 in the file and means 25.4 mm
        // for a part in inches.
        const int product = Product(inches, product_);
        std::string items = Ref(products_[product].origin);
        std::string members;
        for (const auto& p : points) {
            const int point = Next();
            data_ += Id(point) + "=CARTESIAN_POINT('',(" + Real(p[0]) + "," + Real(p[1]) + "," +
                     Real(p[2]) + "));\n";
            // The comma goes before each member but the first, so the list has none at its end.
            members += (members.empty() ? "" : ",") + Ref(point);
        }
        const int set = Next();
        data_ += Id(set) + "=GEOMETRIC_CURVE_SET('',(" + members + "));\n";
        // The origin placement is listed beside the set because Use and Map refer to it as an item
        // of this representation.
        products_[product].items = items + "," + Ref(set);
        return product;
    }
    // An assembly, its own units.
    int Assembly(bool inches = false) {
        // An assembly starts with its origin as the one item; Use adds placements to it and Map
        // adds mapped items.
        const int product = Product(inches);
        products_[product].items = Ref(products_[product].origin);
        return product;
    }
    // Uses `child` in `parent`, its origin put at `at` with axis `z` and reference `x` (in
    // the parent's units); with `reversed`, the relationship names the two the other way.
    void Use(int parent, int child, std::array<double, 3> at, std::array<double, 3> z,
             std::array<double, 3> x, bool reversed = false) {
        // The part's origin goes to `at`, its x axis along `x` and its z axis along `z`. With `at`
        // (0,10,0), `z` (0,0,1) and `x` (0,1,0), the part's point (1,0,0) lands at (0,11,0) in the
        // parent.
        const int placement = Placement(at, z, x);
        // The placement belongs to the parent's representation, as the transformation relates an
        // item of one representation to an item of the other.
        products_[parent].items += "," + Ref(placement);
        const int nauo = Next(), pds = Next(), cdsr = Next(), rr = Next(), idt = Next();
        // The parent's definition comes first and the child's second, whatever `reversed` says;
        // that flag turns only the relationship between the representations. The instance number
        // in the name keeps each use's id distinct.
        data_ += Id(nauo) + "=NEXT_ASSEMBLY_USAGE_OCCURRENCE('u" + std::to_string(nauo) +
                 "','',''," + Ref(products_[parent].definition) + "," +
                 Ref(products_[child].definition) + ",$);\n";
        data_ += Id(pds) + "=PRODUCT_DEFINITION_SHAPE('',''," + Ref(nauo) + ");\n";
        data_ += Id(cdsr) + "=CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(" + Ref(rr) + "," + Ref(pds) +
                 ");\n";
        const std::string one = Ref(reversed ? products_[parent].rep : products_[child].rep);
        const std::string two = Ref(reversed ? products_[child].rep : products_[parent].rep);
        data_ += Id(rr) + "=(REPRESENTATION_RELATIONSHIP('',''," + one + "," + two +
                 ")REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(" + Ref(idt) +
                 ")SHAPE_REPRESENTATION_RELATIONSHIP());\n";
        // The transformation's first item must lie in the relationship's first representation and
        // its second in the second, so `reversed` swaps both pairs together. Swapping one alone
        // would pair each placement with the wrong representation.
        const std::string from = Ref(products_[child].origin);
        const std::string to = Ref(placement);
        data_ += Id(idt) + "=ITEM_DEFINED_TRANSFORMATION('',''," + (reversed ? to : from) + "," +
                 (reversed ? from : to) + ");\n";
    }
    // Puts `child`'s representation into `parent`'s as a MAPPED_ITEM, at `at` (no product use).
    void Map(int parent, int child, std::array<double, 3> at, std::array<double, 3> z,
             std::array<double, 3> x) {
        const int placement = Placement(at, z, x);
        // Each call writes a map of its own, even for a child mapped before. The map names the
        // child's origin, the mapped item the target placement, and the parent lists the mapped
        // item alone.
        const int map = Next(), item = Next();
        data_ += Id(map) + "=REPRESENTATION_MAP(" + Ref(products_[child].origin) + "," +
                 Ref(products_[child].rep) + ");\n";
        data_ += Id(item) + "=MAPPED_ITEM(''," + Ref(map) + "," + Ref(placement) + ");\n";
        products_[parent].items += "," + Ref(item);
    }

    std::string File() const {
        std::string data = head_ + data_;
        // Representations come after the entities that refer to them; STEP allows such forward
        // references. The context is #30 for inches and #20 for millimetres, both from head_.
        for (size_t p = 0; p < products_.size(); ++p) {
            const Product_& product = products_[p];
            data += Id(product.rep) + "=" + product.kind + "(''," + "(" + product.items + ")," +
                    (product.inches ? "#30" : "#20") + ");\n";
        }
        return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
               "FILE_NAME('assembly','',(''),(''),'','','');\n"
               "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n" +
               data + "ENDSEC;\nEND-ISO-10303-21;\n";
    }

private:
    struct Product_ {
        // Instance numbers. A definition of 0 marks a representation without a product: it can be
        // mapped, but Use would write #0 for its definition.
        int definition, rep, origin;
        bool inches;
        // The items are references joined by commas, without the brackets that File puts round
        // them.
        std::string kind, items;
    };

    int Next() { return next_++; }
    static std::string Id(int n) { return "#" + std::to_string(n); }
    static std::string Ref(int n) { return Id(n); }
    static std::string Real(double v) {
        // Six decimals, so 1 becomes 1.000000 with the decimal point a STEP real needs, and
        // anything below half a millionth is written as zero. Test coordinates have to be chosen
        // with that in mind.
        std::string text = std::to_string(v);
        return text;
    }
    int Direction(std::array<double, 3> d) {
        const int id = Next();
        data_ +=
            Id(id) + "=DIRECTION('',(" + Real(d[0]) + "," + Real(d[1]) + "," + Real(d[2]) + "));\n";
        return id;
    }
    int Placement(std::array<double, 3> at, std::array<double, 3> z, std::array<double, 3> x) {
        const int point = Next();
        data_ += Id(point) + "=CARTESIAN_POINT('',(" + Real(at[0]) + "," + Real(at[1]) + "," +
                 Real(at[2]) + "));\n";
        // Declarators are evaluated from left to right, so the numbers run point, z direction, x
        // direction, placement.
        const int zd = Direction(z), xd = Direction(x), id = Next();
        data_ += Id(id) + "=AXIS2_PLACEMENT_3D(''," + Ref(point) + "," + Ref(zd) + "," + Ref(xd) +
                 ");\n";
        return id;
    }
    int Product(bool inches, bool withProduct = true) {
        if (!withProduct) {
            // The representation takes its number here, before any text for it exists; File writes
            // it later under that number.
            const int rep = Next();
            const int origin = Placement({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
            products_.push_back({0, rep, origin, inches, "SHAPE_REPRESENTATION", ""});
            return static_cast<int>(products_.size()) - 1;
        }
        const int product = Next(), formation = Next(), definition = Next(), shape = Next(),
                  sdr = Next(), rep = Next();
        const std::string name = "'p" + std::to_string(product) + "'";
        data_ += Id(product) + "=PRODUCT(" + name + "," + name + ",'',(#3));\n";
        data_ += Id(formation) + "=PRODUCT_DEFINITION_FORMATION('',''," + Ref(product) + ");\n";
        data_ += Id(definition) + "=PRODUCT_DEFINITION('design',''," + Ref(formation) + ",#4);\n";
        data_ += Id(shape) + "=PRODUCT_DEFINITION_SHAPE('',''," + Ref(definition) + ");\n";
        // Ties the product's shape to the representation; without this link an assembly's use of
        // the product would lead to no geometry.
        data_ +=
            Id(sdr) + "=SHAPE_DEFINITION_REPRESENTATION(" + Ref(shape) + "," + Ref(rep) + ");\n";
        const int origin = Placement({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        products_.push_back({definition, rep, origin, inches, "SHAPE_REPRESENTATION", ""});
        return static_cast<int>(products_.size()) - 1;
    }

    // Shared entities with fixed numbers up to #34. Contexts #20 and #30 differ in length unit and
    // uncertainty but share the angle units #22 and #23; #32 defines the inch as 25.4 of the
    // millimetre #21.
    std::string head_ =
        "#1=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,"
        "#2);\n#2=APPLICATION_CONTEXT('core data for automotive mechanical design processes');\n"
        "#3=PRODUCT_CONTEXT('',#2,'mechanical');\n"
        "#4=PRODUCT_DEFINITION_CONTEXT('part definition',#2,'design');\n"
        "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#24))"
        "GLOBAL_UNIT_ASSIGNED_CONTEXT((#21,#22,#23))REPRESENTATION_CONTEXT('mm',''));\n"
        "#21=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
        "#22=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
        "#23=(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());\n"
        "#24=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#21,'distance_accuracy_value',"
        "'');\n"
        "#30=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#34))"
        "GLOBAL_UNIT_ASSIGNED_CONTEXT((#31,#22,#23))REPRESENTATION_CONTEXT('in',''));\n"
        "#31=(CONVERSION_BASED_UNIT('INCH',#32)LENGTH_UNIT()NAMED_UNIT(#33));\n"
        "#32=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(25.4),#21);\n"
        "#33=DIMENSIONAL_EXPONENTS(1.,0.,0.,0.,0.,0.,0.);\n"
        "#34=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-08),#31,'distance_accuracy_value',"
        "'');\n";
    std::string data_;
    std::vector<Product_> products_;
    // Starts above the fixed numbers in head_; an entity added there must stay below 100.
    int next_ = 100;
};

}  // namespace tervane::test
