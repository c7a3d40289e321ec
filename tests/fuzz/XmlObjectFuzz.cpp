// The XML object reader: a document read into a root whose class owns what it points to.
// What was read is written again (objects once each, by number), and that reads back
// and writes to the same text.
#include "core/ClassFactory.h"
#include "core/Exception.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "core/XmlTestClasses.h"
#include "support/FuzzSupport.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using QNTest::CTestRoot;

// Frees a read graph whose objects may share or loop: every object once, the root itself not.
void FreeGraph(CTestRoot& root) {
    std::set<QN::IObject*> seen;
    std::vector<QN::IObject*> open{&root};
    while (!open.empty()) {
        QN::IObject* object = open.back();
        open.pop_back();
        if (!object || !seen.insert(object).second) {
            continue;
        }
        if (auto* node = QN::CastByClassId<CTestRoot>(object)) {
            open.insert(open.end(), {node->first, node->second, node->child});
            open.insert(open.end(), node->items.begin(), node->items.end());
            for (const QNTest::CTestLink& link : node->links) {
                open.push_back(link.target);
            }
            node->first = node->second = nullptr;
            node->child = nullptr;
            node->items.clear();
            node->links.clear();
        }
    }
    seen.erase(&root);
    for (QN::IObject* object : seen) {
        delete object;
    }
}

std::string Write(CTestRoot& root) {
    QN::TReleasePtr<QN::CXmlSerializer> writer(QN::CXmlSerializer::Create(true));
    QN::CMemoryStream stream;
    writer->Serialize(&stream, &root);
    return QnFuzz::Contents(stream);
}

bool Read(const std::string& text, CTestRoot& root) {
    QN::CMemoryStream stream;
    QnFuzz::Fill(stream, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    QN::TReleasePtr<QN::CXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    return reader->Deserialize(&stream, &root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CTestRoot root;
    bool read = false;
    try {
        read = Read(std::string(reinterpret_cast<const char*>(data), size), root);
    } catch (const QN::CException&) {
    }
    if (read) {
        // Writing may settle a value once (a number out of a float's range); after that,
        // what is written reads back and writes to the same text.
        std::string written = Write(root);
        for (int round = 0; round < 2; ++round) {
            CTestRoot again;
            if (!Read(written, again)) {
                QnFuzz::Violated("a document the writer wrote does not read back");
            }
            const std::string out = Write(again);
            FreeGraph(again);
            if (round == 1 && out != written) {
                QnFuzz::Violated("a document read back writes differently");
            }
            written = out;
        }
    }
    FreeGraph(root);
    return 0;
}
