/*
 * Checks that AsMovingEntity gives the same answer as a dynamic_cast to the moving entity class,
 * for const and non-const entities. Objects are made by class name or identifier through the class
 * factory, first for a fixed table of classes and then for whatever the factory has registered.
 * The table also states which classes should be moving, while the enumeration relies on the cast
 * alone.
 */
#include "core/ClassFactory.h"
#include "core/ObjectCreator.h"
#include "logic/engine/Entity.h"
#include "logic/engine/MovingEntity.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

struct QueryCase {
    const char* className;
    bool moving;
};

void PrintTo(const QueryCase& c, std::ostream* out) {
    *out << c.className;
}

// Made through the class factory, as a loaded game makes them.
std::unique_ptr<EGL::CGLEEntity> MakeEntity(const char* className) {
    QN::IClassFactory* factory = QN::GetClassFactory();
    QN::IObject* object = factory->CreateObject(factory->GetIdentifierByName(className));
    auto* entity = dynamic_cast<EGL::CGLEEntity*>(object);
    // An object that is not an entity is freed here, and the caller then sees null.
    if (!entity)
        delete object;
    return std::unique_ptr<EGL::CGLEEntity>(entity);
}

class MovingEntityQuery : public testing::TestWithParam<QueryCase> {};

TEST_P(MovingEntityQuery, AnswersAsDynamicCast) {
    const QueryCase& c = GetParam();
    std::unique_ptr<EGL::CGLEEntity> entity = MakeEntity(c.className);
    ASSERT_NE(entity, nullptr);
    const EGL::CGLEEntity& constEntity = *entity;
    EXPECT_EQ(entity->AsMovingEntity(), dynamic_cast<EGL::CMovingEntity*>(entity.get()));
    EXPECT_EQ(constEntity.AsMovingEntity(), dynamic_cast<const EGL::CMovingEntity*>(&constEntity));
    // The comparisons above also hold if both sides are wrong together, so the flag pins down the
    // expected answer.
    EXPECT_EQ(entity->AsMovingEntity() != nullptr, c.moving);
}

INSTANTIATE_TEST_SUITE_P(Table, MovingEntityQuery,
                         testing::Values(QueryCase{"EGL::CGLEEntity", false}, QueryCase{"EGL::CMovingEntity", true},
                                         QueryCase{"EGL::CAmbientSoundEntity", false},
                                         QueryCase{"GGL::CEvadingEntity", true}, QueryCase{"GGL::CDorvain", true},
                                         QueryCase{"GGL::CAnimal", true}, QueryCase{"GGL::CBuilding", false},
                                         QueryCase{"GGL::CConstructionSite", false},
                                         QueryCase{"GGL::CBridgeEntity", false},
                                         QueryCase{"GGL::CResourceDoodad", false}));

// Every registered entity class, so that a class added later is covered too.
TEST(MovingEntityQuery, EveryRegisteredEntityClassAnswersAsDynamicCast) {
    QN::IClassFactory* factory = QN::GetClassFactory();
    QN::IObjectEnumerator* enumerator = factory->CreateEnumerator();
    ASSERT_NE(enumerator, nullptr);
    int entities = 0;
    while (enumerator->MoveNext()) {
        auto* creator =
            static_cast<QN::IObjectCreator*>(enumerator->Current->CastToIdentifier(QN::ObjectCreatorInterfaceId));
        const uint32_t id = creator->GetClassIdentifier();
        // Owns the object whatever its class, so those skipped below are freed too.
        std::unique_ptr<QN::IObject> object(factory->CreateObject(id));
        const auto* entity = dynamic_cast<const EGL::CGLEEntity*>(object.get());
        if (!entity)
            continue;
        ++entities;
        // EXPECT and not ASSERT, since returning from inside the loop would skip the release of
        // the enumerator.
        EXPECT_EQ(entity->AsMovingEntity(), dynamic_cast<const EGL::CMovingEntity*>(entity))
            << factory->GetClassName(id);
    }
    QN::IObjectEnumerator::Release(enumerator);
    // Guards against passing with an empty or nearly empty enumeration.
    EXPECT_GE(entities, 10);
}

}  // namespace
