/*
 * Runs the robot from the command line, with built-in paths as defaults, and prints either the
 * usage text or the report of a normal or soak run.
 */
#include "robot/Robot.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    E2E::RobotOptions defaults;
    defaults.game = FENCELINE_ROBOT_GAME;
    defaults.sink = FENCELINE_ROBOT_SINK;
    defaults.assets = FENCELINE_ROBOT_ASSETS;
    E2E::RobotOptions options;
    try {
        options = E2E::ParseRobotOptions(std::vector<std::string>(argv + 1, argv + argc), defaults);
    } catch (const std::invalid_argument& error) {
        std::cerr << "fenceline-robot: " << error.what() << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << E2E::RobotUsage();
        return 0;
    }
    try {
        E2E::Robot robot(options);
        const E2E::RobotReport report = options.soakPasses > 0 ? robot.Soak() : robot.Run();
        std::cout << E2E::ReportText(report);
        // Status 1 means the run finished with findings; 2 means bad arguments or a run that broke
        // off.
        return report.findings.empty() ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "fenceline-robot: " << error.what() << "\n";
        return 2;
    }
}
