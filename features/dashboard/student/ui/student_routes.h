#pragma once

class RouteTable;

// The pages of the student's area.
void addStudentRoutes(RouteTable& table);
