/*
 * Times the object serializer in both directions over a root that owns many objects. Field tables
 * describe the members of each structure, and the serializer walks them to write the XML and to
 * fill the objects again. The read bench first has a document written by the same serializer, then
 * parses it from memory in every iteration; the write bench builds its objects once and serializes
 * them repeatedly.
 */
#include "support/AllocationCounter.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/MemoryStream.h"
#include "core/Object.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "core/XmlMemory.h"
#include "core/XmlSerializer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

// Reading and writing a large XML object file: a root holding many pointed
// objects, each with values, an embedded structure and a list.
namespace QNBench {

// Field tables pair this with a handler for one element: the list handler deals with the vector,
// the field handler with each value in it.
template <class T>
const QN::CFieldListHandler* VectorList() {
    return QN::GetVectorListHandler<T>();
}

struct CBenchArea {
    int32_t width = 0;
    int32_t height = 0;
    static const QN::CFieldInfo* GetFieldTable() {
        // Built on the first call and kept for the whole program, so the pointer stays valid. The
        // table is passed without a length, so the End entry has to come last.
        static const QN::CFieldInfo table[] = {
            QN::CFieldInfo::Member("Width", QN_FIELD_OFFSET(CBenchArea, width), 4, &QN::IntFieldHandler),
            QN::CFieldInfo::Member("Height", QN_FIELD_OFFSET(CBenchArea, height), 4, &QN::IntFieldHandler),
            QN::CFieldInfo::End(),
        };
        return table;
    }
};

class CBenchProps : public QN::IObject {
public:
    // Identifies the class behind an IObject pointer, whose static type does not tell which object
    // it is.
    static constexpr uint32_t ClassId = 0x6BE4C401;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    std::string model;
    float speed = 0;
    int32_t cost = 0;
    CBenchArea area;
    std::vector<uint32_t> categories;

    static const QN::CFieldInfo* GetFieldTable() {
        static const QN::CFieldInfo table[] = {
            QN::CFieldInfo::Member("Model", QN_FIELD_OFFSET(CBenchProps, model), sizeof(std::string),
                                   &QN::StdStringFieldHandler),
            QN::CFieldInfo::Member("Speed", QN_FIELD_OFFSET(CBenchProps, speed), 4, &QN::FloatFieldHandler),
            QN::CFieldInfo::Member("Cost", QN_FIELD_OFFSET(CBenchProps, cost), 4, &QN::IntFieldHandler),
            QN::CFieldInfo::Embedded("Area", QN_FIELD_OFFSET(CBenchProps, area), sizeof(CBenchArea),
                                     CBenchArea::GetFieldTable()),
            QN::CFieldInfo::Member("Category", QN_FIELD_OFFSET(CBenchProps, categories),
                                   sizeof(std::vector<uint32_t>), &QN::UIntFieldHandler, VectorList<uint32_t>()),
            QN::CFieldInfo::End(),
        };
        return table;
    }
};

// Owns the objects in props, whether a bench added them or the reader did, and deletes them with
// itself.
struct CBenchRoot {
    std::vector<QN::IObject*> props;
    ~CBenchRoot() {
        for (QN::IObject* p : props)
            delete p;
    }
    static const QN::CFieldInfo* GetFieldTable() {
        static const QN::CFieldInfo table[] = {
            QN::CFieldInfo::Pointer("Props", QN_FIELD_OFFSET(CBenchRoot, props), VectorList<QN::IObject*>()),
            QN::CFieldInfo::End(),
        };
        return table;
    }
};

// The root's table names no concrete class for its pointers; this makes CBenchProps known to the
// class factory so that reading can create it.
QN_REGISTER_CLASS(QNBench::CBenchProps);

// Answers a complete document of at least the given size. The objects double from 1024 to 2048,
// 4096 and so on until the text is long enough, so it can end up well past the target; a size of 0
// gives an empty string.
std::string MakeDocument(size_t bytes, bool uniqueIds) {
    CBenchRoot root;
    std::string xml;
    for (size_t step = 1024; xml.size() < bytes; step *= 2) {
        // Objects of earlier rounds stay, so only the missing ones are added, while the text is
        // written anew from the whole root.
        while (root.props.size() < step) {
            auto* props = new CBenchProps;
            props->model = "PU_Unit" + std::to_string(root.props.size());
            props->speed = 350.0f + static_cast<float>(root.props.size() % 17);
            props->cost = static_cast<int32_t>(root.props.size());
            props->area = {3, 4};
            props->categories = {1, 5, 9};
            root.props.push_back(props);
        }
        QN::CMemoryStream stream;
        QN::IXmlSerializer* serializer = QN::CXmlSerializer::Create(uniqueIds);
        serializer->SerializeStruct(&stream, &root, CBenchRoot::GetFieldTable(), "root");
        serializer->Release();
        xml.assign(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
    }
    return xml;
}

void BM_XmlObjectRead(benchmark::State& state) {
    // The first argument counts megabytes: 16 << 20 is 16,777,216 bytes. The second sets unique
    // ids for writing here and for reading below, so both sides agree on the format.
    const std::string xml = MakeDocument(static_cast<size_t>(state.range(0)) << 20, state.range(1) != 0);
    QN::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    uint64_t allocations = 0;
    for (auto _ : state) {
        // Writing left the position at the end, and so does each read, so every iteration has to
        // rewind.
        stream.SetPosition(0);
        // The XML memory keeps a count of its own, so both are added up before and after the read.
        uint64_t before = AllocationCount() + QN::XmlMemory::OrdinaryAllocationCount();
        {
            // The root dies at the end of this block, inside the loop, so the time includes
            // deleting the objects as well as reading them.
            CBenchRoot root;
            QN::IXmlSerializer* serializer = QN::CXmlSerializer::Create(state.range(1) != 0);
            if (!serializer->DeserializeStruct(&stream, &root, CBenchRoot::GetFieldTable()))
                state.SkipWithError("read failed");
            serializer->Release();
            benchmark::DoNotOptimize(root.props.data());
            allocations += AllocationCount() + QN::XmlMemory::OrdinaryAllocationCount() - before;
        }
    }
    double megabytes = static_cast<double>(xml.size()) / (1 << 20);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
    // Divides by the real size of the document, not the requested one, which it can exceed.
    state.counters["allocs_per_MB"] = static_cast<double>(allocations) / static_cast<double>(state.iterations()) / megabytes;
    state.counters["MB"] = megabytes;
}

void BM_XmlObjectWrite(benchmark::State& state) {
    CBenchRoot root;
    // Speed, cost and area keep their zero defaults here, so these objects differ from those of
    // the read bench.
    for (int i = 0; i < 50000; ++i) {
        auto* props = new CBenchProps;
        props->model = "PU_Unit" + std::to_string(i);
        props->categories = {1, 2};
        root.props.push_back(props);
    }
    size_t bytes = 0;
    for (auto _ : state) {
        QN::CMemoryStream stream;
        QN::IXmlSerializer* serializer = QN::CXmlSerializer::Create(false);
        serializer->SerializeStruct(&stream, &root, CBenchRoot::GetFieldTable(), "root");
        serializer->Release();
        // The root does not change, so each iteration writes the same number of bytes and the last
        // size can stand for all of them below.
        bytes = stream.GetSize();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Arguments: size in MB, unique ids.
BENCHMARK(BM_XmlObjectRead)->Args({1, 0})->Args({16, 0})->Args({16, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlObjectWrite)->Unit(benchmark::kMillisecond);

}  // namespace QNBench
