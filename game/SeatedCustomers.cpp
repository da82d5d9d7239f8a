// The seats and the seated customer cycle of the wave manager. A customer waits until a
// free seat is drawn for it, walks the seat's path to the seat, places its first order,
// and after each completed order (one statistics line each) pauses for the order's "Time"
// before placing the next. After the last one it hands its review over, hides its mood face,
// walks the path back, frees the seat and is gone. A seat without a path has the customer
// put on it at once; it leaves from there.
#include <algorithm>

#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"
#include "game/GameRandom.h"
#include "game/SeatPath.h"
#include "game/WaveManager.h"

namespace {

using HandlePointer = std::shared_ptr<Core::EntityHandle>;

// Ratings (3 minus the visit's average mood) above these earn the happy or the middling review.
constexpr float happyRating = 2.25f;
constexpr float middlingRating = 1.75f;

}  // namespace

void WaveManager::numberSeats() {
    std::vector<Core::EntityId> seats;
    table<SeatComponent>().forEach([&seats](Core::EntityId seat, SeatComponent&) {
        seats.push_back(seat);
        return false;
    });
    std::sort(seats.begin(), seats.end());
    std::int32_t number = 0;
    for (const Core::EntityId seat : seats) table<SeatComponent>().getRef(seat).number = static_cast<std::int8_t>(number++);
}

std::int32_t WaveManager::CheckAvailableSeats() const {
    std::int32_t free = 0;
    table<SeatComponent>().forEach([&free](Core::EntityId, const SeatComponent& seat) {
        if (!seat.occupied) ++free;
        return false;
    });
    return free;
}

std::optional<Core::EntityId> WaveManager::GetAvailableSeat(const HandlePointer& customer) {
    if (!customer || !customer->m_id) return std::nullopt;
    // The level's seats exist by now (its scene is loaded), so their numbers are right.
    numberSeats();
    std::vector<Core::EntityId> free;
    table<SeatComponent>().forEach([this, &free](Core::EntityId seat, SeatComponent& state) {
        if (!state.occupied && table<Transform>().has(seat)) free.push_back(seat);
        return false;
    });
    if (free.empty()) return std::nullopt;
    std::sort(free.begin(), free.end());
    const Core::EntityId seat =
        free[static_cast<std::size_t>(GameRandom::between(0, static_cast<std::int32_t>(free.size()) - 1))];
    SeatComponent& taken = table<SeatComponent>().getRef(seat);
    taken.occupied = true;
    taken.occupant = *customer->m_id;
    return seat;
}

void WaveManager::freeSeat(SeatComponent& seat) {
    seat.pathExtended = false;
    seat.occupant = 0;
    seat.occupied = false;
}

void WaveManager::RemoveButtFromChair(Core::EntityId entity) {
    table<SeatComponent>().forEach([this, entity](Core::EntityId, SeatComponent& seat) {
        if (seat.occupant == entity) freeSeat(seat);
        return false;
    });
}

void WaveManager::SeatNextCustomer() {
    const CustomerSlot front = m_waitingQueue.front();
    const HandlePointer& entity = record(front).entity;
    if (!entity || !entity->m_id) {
        // Gone before it sat down: it must not keep everyone behind it waiting.
        m_waitingQueue.erase(m_waitingQueue.begin());
        return;
    }
    const std::optional<Core::EntityId> seat = GetAvailableSeat(entity);
    if (!seat) return;
    const Core::EntityId customer = *entity->m_id;

    SeatComponent& place = table<SeatComponent>().getRef(*seat);
    const std::optional<CustomerComponent*> state = table<CustomerComponent>().get(customer);
    if (state) (*state)->seat = *seat;
    if (state && !place.Path.empty()) {
        // The walk ends on the seat itself, after the path's points.
        (*state)->path = *seat;
        place.pathExtended = true;
    } else if (const std::optional<Transform*> transform = table<Transform>().get(customer)) {
        (*transform)->m_pos = table<Transform>().getRef(*seat).m_pos;
    }
    m_waitingQueue.erase(m_waitingQueue.begin());
    m_seatedCustomers.push_back(front);
}

std::vector<glm::vec2> WaveManager::walkingPath(const CustomerComponent& customer) const {
    if (!customer.path) return {};
    const std::optional<const SeatComponent*> seat = table<SeatComponent>().get(*customer.path);
    const std::optional<const Transform*> seatTransform = table<Transform>().get(*customer.path);
    if (!seat || !seatTransform || (*seat)->Path.empty()) return {};
    std::vector<glm::vec2> path = (*seat)->Path;
    path.push_back((*seatTransform)->m_pos);
    return path;
}

void WaveManager::PlaceOrder(Customer& record, std::int32_t orderIndex) {
    if (!record.entity || !record.entity->m_id) return;
    const Core::EntityId customer = *record.entity->m_id;
    if (!table<CustomerComponent>().has(customer)) return;
    if (orderIndex < 0 || static_cast<std::size_t>(orderIndex) >= record.orders.size()) return;
    const Order& order = record.orders[static_cast<std::size_t>(orderIndex)];

    for (const FoodType food : order.foods) m_customers->addOrderItem(customer, food);
    const std::optional<ScoreComponent*> score = table<ScoreComponent>().get(customer);
    if (!score) return;
    (*score)->orderSize = static_cast<std::int32_t>(order.foods.size());
    (*score)->scoreTimer = 0.0f;
    (*score)->scoreDecrement = 0;
    if (const std::optional<AttackComponent*> attack = table<AttackComponent>().get(customer)) {
        (*attack)->hostile = false;
        (*attack)->calmTimer = 0.0f;
        (*attack)->attackTimer = 0.0f;
    }
    setMoodFaceVisible(customer, true);
}

void WaveManager::setMoodFaceVisible(Core::EntityId customer, bool visible) {
    if (!table<ChildComponent>().has(customer)) table<ChildComponent>().insert(customer, ChildComponent{});
    std::optional<Core::EntityId> face;
    for (const HandlePointer& child : table<ChildComponent>().getRef(customer).m_entities) {
        if (child && child->m_id && table<MoodIndicator>().has(*child->m_id)) {
            face = *child->m_id;
            break;
        }
    }
    if (!face) {
        if (!visible) return;
        HandlePointer made = m_archetypes->getArchetypeAs<HandlePointer>(ScoreSystem::moodIndicatorArchetype);
        if (!made || !made->m_id) return;
        face = *made->m_id;
        addChildHandle(table<ParentComponent>(), table<ChildComponent>(), customer, made);
    }
    if (const std::optional<GL::GraphicsComponent*> graphics = table<GL::GraphicsComponent>().get(*face)) {
        (*graphics)->m_enabled = visible;
    }
}

void WaveManager::UpdateSeatedCustomers() {
    // A copy: customers leave the list during the visit, and each of the others is still
    // updated this frame.
    const std::vector<CustomerSlot> seated = m_seatedCustomers;
    for (const CustomerSlot& slot : seated) {
        if (updateSeatedCustomer(slot)) continue;
        m_seatedCustomers.erase(std::find_if(m_seatedCustomers.begin(), m_seatedCustomers.end(),
                                             [&slot](const CustomerSlot& other) {
                                                 return other.wave == slot.wave && other.customer == slot.customer;
                                             }));
    }
}

bool WaveManager::updateSeatedCustomer(const CustomerSlot& slot) {
    Customer& customer = record(slot);
    if (!customer.entity || !customer.entity->m_id) return false;
    const Core::EntityId entity = *customer.entity->m_id;
    if (!table<CustomerComponent>().has(entity)) return false;
    const float speed = static_cast<float>(getDeltaTime(0)) * walkSpeed;

    // Walking in.
    {
        CustomerComponent& state = table<CustomerComponent>().getRef(entity);
        const std::optional<Transform*> transform = table<Transform>().get(entity);
        const std::vector<glm::vec2> path = walkingPath(state);
        if (state.walking && transform && !path.empty()) {
            if (state.isActive) {
                if (!StepAlongPath(**transform, path, state.pathIndex, speed)) state.walking = false;
                return true;
            }
        } else {
            state.walking = false;
            // Arrival: every statistics line of the visit measures from here.
            if (state.orderStart == 0.0f) state.orderStart = static_cast<float>(totalTime);
        }
    }

    if (table<CustomerComponent>().getRef(entity).pending) {
        PlaceOrder(customer, customer.orderIndex);
        table<CustomerComponent>().getRef(entity).pending = false;
    }
    if (!table<CustomerComponent>().getRef(entity).served) return true;

    if (customer.loggedOrder != customer.orderIndex) {
        customer.loggedOrder = customer.orderIndex;
        m_statistics.writeCompletion(entity, waveIndex, totalTime);
    }

    const bool lastOrder = static_cast<std::size_t>(customer.orderIndex) + 1 >= customer.orders.size();
    if (lastOrder) {
        table<CustomerComponent>().getRef(entity).walking = true;
        if (!customer.reviewGiven) giveReview(entity, customer);
        setMoodFaceVisible(entity, false);
        CustomerComponent& state = table<CustomerComponent>().getRef(entity);
        const std::vector<glm::vec2> path = walkingPath(state);
        const std::optional<Transform*> transform = table<Transform>().get(entity);
        // Without a path (or a body to walk) the customer leaves from where it sits.
        if (!path.empty() && transform && StepBackAlongPath(**transform, path, state.pathIndex, speed)) return true;
        leave(entity, slot);
        return false;
    }

    // The pause before the next order: begun in the frame the order is served, counted in
    // the frames after it, and the next order placed in the frame after the count is done.
    if (!customer.pausing && !customer.pauseDone) {
        customer.pauseTimer = 0.0f;
        customer.pausing = true;
    } else if (customer.pausing && !customer.pauseDone) {
        setMoodFaceVisible(entity, false);
        customer.pauseTimer += static_cast<float>(getDeltaTime(0));
        if (customer.pauseTimer >= static_cast<float>(customer.orders[static_cast<std::size_t>(customer.orderIndex)].time)) {
            customer.pauseDone = true;
        }
    } else {
        customer.pausing = false;
        customer.pauseDone = false;
        ++customer.orderIndex;
        PlaceOrder(customer, customer.orderIndex);
        table<CustomerComponent>().getRef(entity).served = false;
    }
    return true;
}

void WaveManager::giveReview(Core::EntityId customer, Customer& record) {
    record.reviewGiven = true;
    const std::optional<NamedCustComponent*> named = table<NamedCustComponent>().get(customer);
    if (!named) return;
    const float rating = 3.0f - (*named)->moodSum / static_cast<float>(record.orderIndex + 1);
    const std::string& review = rating > happyRating     ? (*named)->happyReviews
                                : rating > middlingRating ? (*named)->midReviews
                                                          : (*named)->badReviews;
    m_reviews->addReview(review);
}

void WaveManager::leave(Core::EntityId customer, const CustomerSlot& slot) {
    table<CustomerComponent>().getRef(customer).walking = false;
    RemoveButtFromChair(customer);
    m_entityManager->destroyEntity(customer);
    record(slot).entity.reset();
    logMessage.log("Remaining seats: ", CheckAvailableSeats());
}
