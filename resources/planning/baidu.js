// Planning on Baidu Maps: the JavaScript API's walking, riding and driving searches. The
// access key, when the app passes one as "key", goes to the service with the script's
// address.
(function () {
    'use strict';
    var bmap = null;
    var searches = { walking: 'WalkingRoute', bicycling: 'RidingRoute', driving: 'DrivingRoute' };

    function toPoint(point) {
        return { lat: point.lat, lng: point.lng };
    }

    function toBaidu(place) {
        return typeof place === 'string' ? place : new BMap.Point(place.lng, place.lat);
    }

    // A plan is made of routes, each with its own path; the answer is one line along all.
    function planRoute(plan) {
        var path = [];
        for (var i = 0; i < plan.getNumRoutes(); ++i) {
            plan.getRoute(i).getPath().forEach(function (point) {
                var last = path[path.length - 1];
                if (!last || last.lat !== point.lat || last.lng !== point.lng) path.push(toPoint(point));
            });
        }
        return { start: path[0], end: path[path.length - 1], metres: plan.getDistance(false), path: path };
    }

    planning.startPlanner({
        name: 'Baidu Maps',
        defaultCentre: { lat: 39.915, lng: 116.404 },
        routeText: function (routes, chosen) { return planning.baiduRouteText(routes[chosen]); },
        scriptAddress: function (key) {
            return 'https://api.map.baidu.com/api?v=3.0&callback=plannerScriptReady' +
                   (key ? '&ak=' + encodeURIComponent(key) : '');
        },
        createMap: function (container, centre) {
            bmap = new BMap.Map(container);
            bmap.centerAndZoom(new BMap.Point(centre.lng, centre.lat), 15);
            bmap.enableScrollWheelZoom(true);
            return {
                centre: function () { return toPoint(bmap.getCenter()); },
                setCentre: function (point) { bmap.setCenter(new BMap.Point(point.lng, point.lat)); },
                onClick: function (handler) {
                    bmap.addEventListener('click', function (event) { handler(toPoint(event.point)); });
                },
                show: function (route) {
                    var points = route.path.map(function (p) { return new BMap.Point(p.lng, p.lat); });
                    bmap.clearOverlays();
                    bmap.addOverlay(new BMap.Polyline(points, { strokeColor: 'red', strokeWeight: 4 }));
                    bmap.setViewport(points);
                },
                clear: function () { bmap.clearOverlays(); }
            };
        },
        search: function (text, onFound, onNotFound) {
            new BMap.Geocoder().getPoint(text, function (point) {
                if (point) onFound(toPoint(point));
                else onNotFound();
            });
        },
        plan: function (start, end, mode, onRoutes, onFailure) {
            var search = new BMap[searches[mode]](bmap, {
                onSearchComplete: function (results) {
                    if (search.getStatus() !== BMAP_STATUS_SUCCESS || !results || !results.getNumPlans()) {
                        onFailure('No route found (' + search.getStatus() + ')');
                        return;
                    }
                    var routes = [];
                    for (var i = 0; i < results.getNumPlans(); ++i) {
                        var route = planRoute(results.getPlan(i));
                        if (route.path.length) routes.push(route);
                    }
                    if (routes.length) onRoutes(routes);
                    else onFailure('No route found');
                }
            });
            search.search(toBaidu(start), toBaidu(end));
        }
    });
})();
