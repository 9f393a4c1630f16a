'use strict';
// The signed-in teacher's own summary and the programs they teach.
const express = require('express');
const { sendData, sendPage } = require('../http');
const { requireRole } = require('../auth');

module.exports = function teacherRoutes(store) {
    const router = express.Router();

    router.get('/teachers/me', requireRole('TEACHER'), (req, res) => {
        const user = req.user;
        const profile = store.data.teacherProfiles[user.id] ?? {};
        const programs = store.data.teachingPrograms.filter((p) => p.teacherId === user.id);
        sendData(res, {
            name: user.displayName,
            activeStudents: profile.activeStudents ?? 0,
            completedSessions: store.data.classSessions.filter((s) => s.teacherId === user.id
                && s.status === 'COMPLETED').length + (profile.completedSessions ?? 0),
            displayedEarnings: profile.displayedEarnings ?? 0,
            withdrawableBalance: profile.withdrawableBalance ?? 0,
            // An approved teacher's subjects are those of the programs taught; before that, the profile's own.
            subjects: programs.length > 0 ? [...new Set(programs.flatMap((p) => p.subjects))] : profile.subjects ?? [],
            referralCode: user.referralCode ?? null,
            isSupervisor: user.isSupervisor === true,
            isApproved: user.approvalStatus === 'APPROVED',
            bio: profile.bio ?? '',
            curriculum: profile.curriculum ?? '',
        });
    });

    router.get('/programs/teaching', requireRole('TEACHER'), (req, res) => {
        const approved = req.user.approvalStatus === 'APPROVED';
        const programs = approved ? store.data.teachingPrograms.filter((p) => p.teacherId === req.user.id) : [];
        sendPage(req, res, programs.map(({ teacherId, ...program }) => program));
    });

    return router;
};
