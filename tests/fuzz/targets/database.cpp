// The platform database file: opened as trmhost opens the person's database, then walked as the
// plug-ins read it (the catalogue's folders and elements with their pictures, tables and
// children, the gear materials, the stored styles). A file is refused, or it opens and reads the
// same whenever it is opened again.
#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "../fuzztarget.h"
#include "tmtyp/database.h"
#include "win/text.h"

namespace {

constexpr ULONGLONG kGearMaterials = 0x42B1EA0DCFE18300;
constexpr ULONGLONG kStoredStyles = 0x4EB7C0045C6353C2;
// A walk reads at most this many things: a file of millions of rows is no fault of the reader.
constexpr int kMostVisits = 20000;

class Walk {
public:
    explicit Walk(ITmDatabase* database) : m_database(database) {}

    std::string Run() {
        // The catalogue reads its folders through the browser's view, as the plug-ins do.
        TObjPtr<ITmDbNode> system;
        if (auto* browser = dynamic_cast<IDBBrowser*>(m_database))
            system.Attach(browser->getFolder(u"TRM System"));
        Node(system, 0);
        Key(kGearMaterials);
        Key(kStoredStyles);
        return m_text;
    }

private:
    bool Visit() { return ++m_visits <= kMostVisits; }

    void Add(const TrmStringW& text) { m_text += trm::ToUtf8(text.GetString()) + "\n"; }

    void Node(ITmDbNode* node, int depth) {
        if (!node || depth > 8 || !Visit())
            return;
        TrmStringW text;
        node->getName(text);
        Add(text);
        node->getCaption(text);
        Add(text);
        m_text += std::to_string(node->getId()) + "\n";
        TObjPtr<IDBElementList> elements;
        elements.Attach(node->getElements(u""));
        List(elements, 0);
        for (LONG i = 0; i < node->getChildCount() && Visit(); ++i) {
            TObjPtr<ITmDbNode> child;
            child.Attach(node->getChildAt(i));
            Node(child, depth + 1);
        }
    }

    void List(IDBElementList* list, int depth) {
        for (LONG i = 0; list && i < list->getCount() && Visit(); ++i) {
            TObjPtr<IDBElement> element;
            element.Attach(list->getAt(i));
            Element(element, depth);
        }
    }

    void Key(ULONGLONG bits) {
        TObjPtr<IDBElement> element;
        element.Attach(m_database->getElement(0, std::bit_cast<double>(bits), 0));
        Element(element, 0);
    }

    void Element(IDBElement* element, int depth) {
        if (!element || depth > 4 || !Visit())
            return;
        TrmStringW text;
        for (LONG index = 0; index < 3; ++index) {
            element->getText(index, text);
            Add(text);
        }
        element->getClassName(text);
        Add(text);
        element->getValueText(text);
        Add(text);
        element->getScript(text);
        Add(text);
        VxImage picture;
        element->getPicture(picture);
        m_text += std::to_string(picture.width()) + "x" + std::to_string(picture.height()) + " " +
                  std::to_string(element->getKind()) + " " + std::to_string(element->getStamp()) + "\n";
        TObjPtr<IDBTable> table;
        table.Attach(element->getTable(0, 0, 0));
        Table(table);
        TObjPtr<IDBElementList> children;
        children.Attach(element->getChildList(-1, 0));
        List(children, depth + 1);
    }

    void Table(IDBTable* table) {
        if (!table)
            return;
        TrmArray<TrmStringW> names;
        table->getColumnNames(names);
        for (INT i = 0; i < names.GetSize(); ++i)
            Add(names.GetAt(i));
        const LONG columns = table->getColumnCount();
        for (LONG row = 0; row < table->getRowCount() && Visit(); ++row) {
            for (LONG column = 0; column < columns && Visit(); ++column) {
                TrmStringW text;
                table->getText(row, column, text);
                Add(text);
                m_text += std::to_string(table->getNumber(row, column)) + "\n";
            }
        }
    }

    ITmDatabase* m_database;
    std::string m_text;
    int m_visits = 0;
};

// The file opened and walked; none when it is refused.
std::optional<std::string> OpenAndWalk(const std::string& path) {
    ITmDatabase* raw = nullptr;
    TrmStringW error;
    if (FAILED(trmOpenDatabase(trm::FromUtf8(path).c_str(), &raw, &error))) {
        TRM_FUZZ_CHECK(raw == nullptr && !error.IsEmpty());
        return std::nullopt;
    }
    TObjPtr<ITmDatabase> database;
    database.Attach(raw);
    return Walk(database).Run();
}

std::string FilePath() {
    return trm::fuzz::ScratchDir() + "/database.db";
}

}  // namespace

TRM_FUZZ_TARGET(database) {
    trm::fuzz::EnsurePlatform();
    const std::string path = FilePath();
    std::filesystem::remove(path + "-journal");
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    const std::optional<std::string> first = OpenAndWalk(path);
    if (!first)
        return trm::fuzz::Refused();
    TRM_FUZZ_CHECK(OpenAndWalk(path) == first);
    return trm::fuzz::Took();
}

// The file the platform makes from its seed the first time.
TRM_FUZZ_SEEDS(database) {
    trm::fuzz::EnsurePlatform();
    const std::string path = FilePath();
    std::filesystem::remove(path);
    ITmDatabase* database = nullptr;
    TRM_FUZZ_CHECK(SUCCEEDED(trmOpenDatabase(trm::FromUtf8(path).c_str(), &database)));
    database->Release();
    std::ifstream file(path, std::ios::binary);
    return {{"seeded", trm::fuzz::Bytes(std::istreambuf_iterator<char>(file), {})}};
}
