#pragma once

class RouteTable;

// The pages of the live class.
void addClassroomRoutes(RouteTable& table);
