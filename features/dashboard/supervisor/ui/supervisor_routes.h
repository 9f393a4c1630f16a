#pragma once

class RouteTable;

// The pages of the supervisor's area.
void addSupervisorRoutes(RouteTable& table);
