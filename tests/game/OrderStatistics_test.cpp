/*
 * Tests that OrderStatistics writes a CSV of completed orders into the working directory, one line
 * per completion, visible on disk straight away. The fixture registers the game tables, creates
 * customers and seats as entities, and reads the file back while it is still open. Opening writes
 * the header, each completion adds a line, and closing adds one empty line. Creation failures and
 * non-customer entities are logged, and the game carries on.
 */
#include "game/OrderStatistics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/AttackComponent.h"
#include "game/CustomerComponent.h"
#include "game/GameRecords.h"
#include "game/SeatComponent.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDirectory.h"

namespace {

class OrderStatisticsFile : public ::testing::Test {
protected:
    OrderStatisticsFile() { addGameContainers(*entities); }

    // The file as a reader sees it while the game still has it open.
    std::string contents() const {
        // Binary mode keeps the bytes unchanged so newline characters compare exactly.
        std::ifstream file(folder.path() / OrderStatistics::fileName, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Without a seat the customer's seat field is 9999, and the first test expects such a customer
    // to write an empty seat column.
    Core::EntityId customer(std::int8_t number, float orderStart, std::optional<Core::EntityId> seat) {
        const Core::EntityId id = entities->createEntity();
        CustomerComponent customer;
        customer.number = number;
        customer.orderStart = orderStart;
        customer.seat = seat.value_or(9999);
        entities->getTable<CustomerComponent>()->insert(id, customer);
        return id;
    }

    Core::EntityId seat(std::int8_t number) {
        const Core::EntityId id = entities->createEntity();
        SeatComponent seat;
        seat.number = number;
        entities->getTable<SeatComponent>()->insert(id, seat);
        return id;
    }

    TestSupport::TempDirectory folder;
    // Declared after the folder so it can change into the folder's path: the statistics file,
    // named relative to the working directory, then lands there.
    TestSupport::ScopedWorkingDirectory workingDirectory{folder.path()};
    std::shared_ptr<Core::EntityManager> entities = std::make_shared<Core::EntityManager>();
    OrderStatistics statistics{entities};
};

const std::string header = "Wave,Customer#,Seat#,Projectiles Thrown,Order start,Order end,Time waited\n";

TEST_F(OrderStatisticsFile, EveryCompletedOrderIsOneLineOnDiskAsSoonAsItIsWritten) {
    const Core::EntityId ann = customer(4, 12.5f, seat(2));
    const Core::EntityId rogue = customer(-128, 3.0f, std::nullopt);
    AttackComponent attack;
    attack.projectilesThrown = 3;
    entities->getTable<AttackComponent>()->insert(rogue, attack);

    statistics.open();
    EXPECT_EQ(contents(), header);
    statistics.writeCompletion(ann, 1, 20.25);
    // Time waited is end minus start: 20.25 - 12.5 = 7.75, with six decimals on each time.
    EXPECT_EQ(contents(), header + "1,4,2,0,12.500000,20.250000,7.750000\n");
    statistics.writeCompletion(rogue, 2, 4.5);
    // Her second order, with nobody else done in between, is a line of its own.
    statistics.writeCompletion(ann, 2, 30.0);
    // The customer number -128 prints as a number, and her projectile count comes from the attack
    // component (3). Ann has none, so her count is 0.
    EXPECT_EQ(contents(), header + "1,4,2,0,12.500000,20.250000,7.750000\n"
                                   "2,-128,,3,3.000000,4.500000,1.500000\n"
                                   "2,4,2,0,12.500000,30.000000,17.500000\n");
    statistics.close();
    // Closing adds one empty line after the last record.
    EXPECT_EQ(contents().substr(contents().size() - 2), "\n\n");
}

TEST_F(OrderStatisticsFile, ARunWithoutOrdersLeavesTheHeaderAndOneEmptyLine) {
    statistics.open();
    // A second open writes no second header.
    statistics.open();
    statistics.close();
    EXPECT_EQ(contents(), header + "\n");
}

TEST_F(OrderStatisticsFile, AFileThatCannotBeCreatedIsLoggedAndTheGameGoesOn) {
    // A directory under the file's name makes creating the file fail.
    std::filesystem::create_directory(folder.path() / OrderStatistics::fileName);
    TestSupport::LogCapture log;
    statistics.open();
    statistics.writeCompletion(customer(1, 0.0f, std::nullopt), 0, 1.0);
    // This entity has no customer component, which gives the warning below.
    statistics.writeCompletion(entities->createEntity(), 0, 1.0);
    statistics.close();
    EXPECT_TRUE(log.contains("Error", "Couldn't create the file CustomerOut.csv"));
    EXPECT_TRUE(log.contains("Warn", "it is not a customer"));
}

}  // namespace
