/*
 * Times the XML parser alone, without building objects. A generated document is handed to it in
 * pieces through a read callback, while handlers add up the length of all text in one shared
 * counter. Time and allocations are reported against the size of the document.
 */
#include "support/AllocationCounter.h"

#include "core/XmlMemory.h"
#include "core/XmlSimpleParser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A handler that answers a fresh child handler for every element, as the
// object reader does, and touches every text.
class CountingHandler : public QN::IXmlSimpleHandler {
public:
    explicit CountingHandler(uint64_t* texts) : m_texts(texts) {}
    QN::IXmlSimpleHandler* StartElement(const char*, const QN::CXmlAttributeTable&) override {
        return new CountingHandler(m_texts);
    }
    void Characters(const char* text) override { *m_texts += std::strlen(text); }

private:
    // Shared by the root handler and all its children, so the counter has to outlive them.
    uint64_t* m_texts;
};

// The size is tested before each entity, and an entity is added whole, so the document is well
// formed and runs slightly past the target.
std::string MakeDocument(size_t bytes) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n";
    for (int i = 0; xml.size() < bytes; ++i) {
        xml += "\t<Entity classname=\"GGL::CPeasantProps\" classid=\"0x12345678\">\r\n";
        xml += "\t\t<Name>Unit" + std::to_string(i) + "</Name>\r\n";
        xml += "\t\t<Speed>3.500000e+02</Speed>\r\n";
        xml += "\t\t<Category>Military</Category>\r\n";
        xml += "\t</Entity>\r\n";
    }
    return xml + "</root>\r\n";
}

void BM_XmlReader(benchmark::State& state) {
    const std::string xml = MakeDocument(static_cast<size_t>(state.range(0)) << 20);
    uint64_t texts = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        uint64_t before = AllocationCount() + QN::XmlMemory::OrdinaryAllocationCount();
        CountingHandler root(&texts);
        QN::CQNLibXmlSimpleParser* parser = QN::CQNLibXmlSimpleParser::Create(&root);
        // Starts at 0 in each iteration, so every parse reads the whole document.
        size_t position = 0;
        bool ok = parser->ParseFrom(
            [&](void* buffer, uint32_t count) {
                // Hands out no more than is left. With 10 bytes left and 4096 asked for it copies
                // 10, and the next call answers 0, the end of the input.
                size_t n = std::min<size_t>(count, xml.size() - position);
                std::memcpy(buffer, xml.data() + position, n);
                position += n;
                return static_cast<uint32_t>(n);
            },
            "bench.xml");
        parser->Release();
        if (!ok)
            state.SkipWithError("parse failed");
        // Read after the parser is released, so allocations made while creating it and parsing are
        // both in.
        allocations += AllocationCount() + QN::XmlMemory::OrdinaryAllocationCount() - before;
    }
    // Uses the sum, so the compiler cannot drop the counting of the texts.
    benchmark::DoNotOptimize(texts);
    double megabytes = static_cast<double>(xml.size()) / (1 << 20);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
    state.counters["allocs_per_MB"] = static_cast<double>(allocations) / static_cast<double>(state.iterations()) / megabytes;
}

BENCHMARK(BM_XmlReader)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
