'use strict';
// Each user's notifications, newest first, and marking one read. The control API adds one for a user:
//   POST /_control/notifications {"userId" | "phone" | "academicId", "title", "body"?, "isAlert"?}
const express = require('express');
const { badRequest, notFound, sendData, sendPage } = require('../http');
const { extensions } = require('../control');

function record(notice) {
    const { userId, ...fields } = notice;
    return fields;
}

function addNotification(store, userId, { title, body = '', isAlert = false }) {
    const notice = {
        id: `n-${store.nextNumber()}`, userId, title, body, isAlert: isAlert === true, isRead: false,
        createdAt: new Date(store.now()).toISOString(),
    };
    store.data.notifications.push(notice);
    return notice;
}

module.exports = function notificationRoutes(store) {
    const router = express.Router();

    router.get('/notifications', (req, res) => {
        const mine = store.data.notifications.filter((n) => n.userId === req.user.id)
            .sort((a, b) => b.createdAt.localeCompare(a.createdAt));
        sendPage(req, res, mine.map(record));
    });

    router.patch('/notifications/:id/read', (req, res) => {
        const notice = store.data.notifications.find((n) => n.id === req.params.id && n.userId === req.user.id);
        if (!notice) throw notFound('الإشعار غير موجود.');
        notice.isRead = true;
        sendData(res, record(notice));
    });

    return router;
};

extensions.push((router, control) => {
    router.post('/notifications', (req, res) => {
        const { userId, phone, academicId, title, body, isAlert } = req.body ?? {};
        const store = control.store;
        const user = userId !== undefined ? store.users.get(userId)
            : phone !== undefined ? store.userByPhone(phone) : store.userByAcademicId(academicId);
        if (!user) throw notFound('no such user');
        if (typeof title !== 'string' || title === '') throw badRequest('title is required');
        if (body !== undefined && typeof body !== 'string') throw badRequest('body must be a text');
        res.status(201).json(record(addNotification(store, user.id, { title, body, isAlert })));
    });
});
