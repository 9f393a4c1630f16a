#pragma once

class RouteTable;

// The pages of the teacher's area.
void addTeacherRoutes(RouteTable& table);
