// The route-planning pages' own rules, run with Node's test runner:
//   node --test planning.test.js [RESOURCE_DIR]
// The pure part of the pages' shared script is a Node module; given the assembled
// resource folder, the shipped pages are checked too.

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const planning = require('../../resources/planning/planning.js');

// The app's reading of an answer: every "%" with two hexadecimal digits becomes that
// byte, nothing else changes; the bytes are UTF-8.
function appDecode(text) {
    const bytes = [];
    for (let i = 0; i < text.length; ++i) {
        const hex = text.substring(i + 1, i + 3);
        if (text[i] === '%' && /^[0-9A-Fa-f]{2}$/.test(hex)) {
            bytes.push(parseInt(hex, 16));
            i += 2;
        } else {
            bytes.push(...Buffer.from(text[i], 'utf8'));
        }
    }
    return Buffer.from(bytes).toString('utf8');
}

function decodePolyline(text) {
    const points = [];
    let index = 0;
    const value = [0, 0];
    while (index < text.length) {
        for (let k = 0; k < 2; ++k) {
            let result = 0;
            let shift = 0;
            let b;
            do {
                b = text.charCodeAt(index++) - 63;
                result |= (b & 0x1f) << shift;
                shift += 5;
            } while (b >= 0x20);
            value[k] += result & 1 ? ~(result >> 1) : result >> 1;
        }
        points.push({ lat: value[0] / 1e5, lng: value[1] / 1e5 });
    }
    return points;
}

test('the query text is read as the app writes it', () => {
    const members = planning.parseQueryText(
        'labelGpsValue=Current position&labelEndValue=Destination &labelSearch=a=b&broken&lat=40.7034&lon=-114.1825', false);
    assert.equal(members.labelGpsValue, 'Current position');
    assert.equal(members.labelEndValue, 'Destination ', 'values stand as they are, blanks too');
    assert.equal(members.labelSearch, 'a=b', 'only the first "=" splits');
    assert.equal(members.broken, undefined);
    const settings = planning.pageSettings(members, { lat: 1, lng: 2 });
    assert.deepEqual(settings.centre, { lat: 40.7034, lng: -114.1825 });
    assert.equal(settings.labels.gps, 'Current position');
    assert.equal(settings.labels.route, 'Route', 'a missing label has its English text');
});

test('a centre that is not a position falls back to the default', () => {
    const fallback = { lat: 39.915, lng: 116.404 };
    for (const query of ['', 'lat=&lon=', 'lat=north&lon=5', 'lat=95&lon=10', 'lat=10&lon=190']) {
        assert.deepEqual(planning.pageSettings(planning.parseQueryText(query, false), fallback).centre, fallback, query);
    }
});

test('an encoded query, as in a page opened by its address, is decoded', () => {
    assert.equal(planning.parseQueryText('labelRoute=R%C3%B6ute+1', true).labelRoute, 'Röute 1');
    assert.deepEqual(planning.parseQueryText('labelRoute=%E0%A4', true), {}, 'a broken escape drops its member only');
});

test('typed positions', () => {
    const cases = [
        ['40.7034, -114.1825', { lat: 40.7034, lng: -114.1825 }],
        ['  -33.5   151 ', { lat: -33.5, lng: 151 }],
        ['+10,20', { lat: 10, lng: 20 }],
        ['90.1, 0', null],
        ['0, -180.5', null],
        ['40.7', null],
        ['Reno', null],
        ['', null],
    ];
    for (const [text, expected] of cases) assert.deepEqual(planning.parseLatLng(text), expected, text);
});

test('the encoded polyline matches the published example and round-trips', () => {
    const example = [{ lat: 38.5, lng: -120.2 }, { lat: 40.7, lng: -120.95 }, { lat: 43.252, lng: -126.453 }];
    assert.equal(planning.encodePolyline(example), '_p~iF~ps|U_ulLnnqC_mqNvxq`@');
    const path = planning.straightPath({ lat: -0.00001, lng: 179.9 }, { lat: 0.3, lng: 179.95 });
    const decoded = decodePolyline(planning.encodePolyline(path));
    assert.equal(decoded.length, path.length);
    decoded.forEach((p, i) => {
        assert.ok(Math.abs(p.lat - path[i].lat) <= 0.6e-5 && Math.abs(p.lng - path[i].lng) <= 0.6e-5, `point ${i}`);
    });
});

test('a straight route is sampled evenly and reports the length the app measures', () => {
    // 0.01 degrees of latitude on one meridian: 1113.2 m with the app's radius of 6378 km.
    const { route } = planning.straightRoute('40.70, -114.18', '40.71, -114.18');
    assert.ok(Math.abs(route.metres - 1113.2) < 0.1, String(route.metres));
    assert.deepEqual(route.path[0], { lat: 40.7, lng: -114.18 });
    assert.deepEqual(route.path[route.path.length - 1], { lat: 40.71, lng: -114.18 });
    assert.equal(route.path.length, 24, 'a point about every 50 m');
    const steps = route.path.slice(1).map((p, i) => planning.greatCircleMetres(route.path[i], p));
    for (const step of steps) assert.ok(Math.abs(step - steps[0]) < 0.2);
    // A long route keeps to the most points.
    assert.equal(planning.straightRoute('0, 0', '10, 10').route.path.length, 201);
});

test('a straight route is refused for positions that are not usable', () => {
    for (const [start, end] of [['40, 10', '40, 10'], ['40, 10', ''], ['nowhere', '41, 10']]) {
        const result = planning.straightRoute(start, end);
        assert.equal(result.route, undefined, `${start} to ${end}`);
        assert.match(result.error, /\w/);
    }
});

test('the Google route text carries the chosen number and the members the app reads', () => {
    const a = planning.straightRoute('40.70, -114.18', '40.71, -114.18').route;
    const b = planning.straightRoute('40.70, -114.18', '40.70, -114.17').route;
    const text = planning.googleRouteText([a, b, a], 1);
    assert.equal(text[0], '1');
    const json = JSON.parse(text.substring(1));
    assert.equal(json.routes.length, 3);
    const route = json.routes[1];
    assert.deepEqual(route.legs[0].start_location, { lat: 40.7, lng: -114.18 });
    assert.deepEqual(route.legs[0].end_location, { lat: 40.7, lng: -114.17 });
    assert.equal(route.legs[0].distance.value, Math.round(b.metres));
    assert.deepEqual(Object.keys(route.overview_path[0]), ['lat', 'lng'], 'the same names as the leg');
    assert.equal(route.overview_path.length, b.path.length);
    const line = decodePolyline(route.overview_polyline);
    assert.deepEqual(line[line.length - 1], { lat: 40.7, lng: -114.17 });
});

test('the Baidu route text has points and the length in metres', () => {
    const route = planning.straightRoute('39.915, 116.404', '39.925, 116.404').route;
    const text = planning.baiduRouteText(route);
    assert.equal(text[0], '0');
    const json = JSON.parse(text.substring(1));
    assert.deepEqual(json.points[0], { lat: 39.915, lng: 116.404 });
    assert.equal(json.points.length, route.path.length);
    assert.equal(json.distance, Math.round(route.metres));
});

test('the answer decodes, by the app\'s rule, to the route text itself', () => {
    const text = planning.googleRouteText([planning.straightRoute('1, 2', '1.001, 2').route], 0) + ' "é&%?#+';
    const url = planning.answerUrl(text);
    assert.ok(url.startsWith('road://ok?'));
    assert.match(url.substring('road://ok?'.length), /^[A-Za-z0-9%_.!~*'()-]*$/, 'nothing the address would change');
    assert.equal(appDecode(url.substring('road://ok?'.length)), text);
});

const resources = process.argv.slice(2).find((arg) => !arg.startsWith('-'));
test('the shipped pages are whole and hold the placeholder once', { skip: !resources && 'no resource folder given' }, () => {
    for (const page of ['gmapplan.html.txt', 'baiduplan.html.txt']) {
        const html = fs.readFileSync(path.join(resources, 'pages', page), 'utf8');
        assert.equal(html.split('initDataValue').length, 2, `${page}: one placeholder`);
        assert.doesNotMatch(html, /<script src=|<link rel="stylesheet"/, `${page}: nothing left to load beside it`);
        for (const picture of html.match(/[a-z]+\.png/g)) {
            assert.ok(fs.existsSync(path.join(resources, 'pages', picture + '.txt')), `${page}: ${picture}`);
        }
    }
});
